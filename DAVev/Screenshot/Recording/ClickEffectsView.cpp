#include "DAVev/Screenshot/Recording/ClickEffectsView.h"

#include "DAVev/Screenshot/Recording/KeystrokePill.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tavrix {

namespace {

constexpr double ringFillAlpha = 0.28;
constexpr double ringStrokeAlpha = 0.9;

QColor withAlpha(QColor colour, double alpha)
{
    colour.setAlphaF(float(alpha));
    return colour;
}

QRect centredSquare(const QPointF &centre, double side)
{
    return QRectF(centre - QPointF(side, side) / 2, QSizeF(side, side)).toAlignedRect();
}

} // namespace

QColor ClickEffectsView::leftColour()
{
    return QColor::fromRgbF(1, 0.8f, 0.18f);
}

QColor ClickEffectsView::rightColour()
{
    return QColor::fromRgbF(0, 0.48f, 1);
}

ClickEffectsView::ClickEffectsView(platform::Scheduler &scheduler, const QSize &size, QWidget *parent)
    : QWidget(parent), m_scheduler(scheduler), m_pill(new KeystrokePill(scheduler, this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    resize(size);
    connect(m_pill, &KeystrokePill::shapeChanged, this, &ClickEffectsView::shapeChanged);
}

ClickEffectsView::~ClickEffectsView() = default;

void ClickEffectsView::ripple(const QPointF &at, bool right)
{
    Ring &ring = m_rings.emplace_back();
    ring.centre = at;
    ring.right = right;
    ring.tween = std::make_unique<PanelTween>(m_scheduler);
    Ring *held = &ring;
    // Core Animation's ease-out.
    ring.tween->start(PanelTween::Curve::cubic(rippleSeconds, QPointF(0, 0), QPointF(0.58, 1)),
                      [this, held](double progress) {
                          const QRegion before = ringShape(*held);
                          held->progress = progress;
                          ringMoved(*held, before);
                      },
                      [this, held] { ringDone(held); });
}

void ClickEffectsView::ringMoved(const Ring &ring, const QRegion &before)
{
    const QRegion after = ringShape(ring);
    update(before.united(after));
    if (after != before)
        emit shapeChanged();
}

// Runs from the ring's own tween as its last step; the tween touches nothing of itself after.
void ClickEffectsView::ringDone(const Ring *ring)
{
    const auto found = std::find_if(m_rings.begin(), m_rings.end(), [ring](const Ring &r) { return &r == ring; });
    if (found == m_rings.end())
        return;
    const QRegion before = ringShape(*found);
    m_rings.erase(found);
    update(before);
    emit shapeChanged();
}

void ClickEffectsView::stop()
{
    m_pill->stop();
    // Each tween is dropped without running to its end.
    const bool hadRings = !m_rings.empty();
    m_rings.clear();
    update();
    if (hadRings)
        emit shapeChanged();
}

void ClickEffectsView::setComposited(bool composited)
{
    if (composited == m_composited)
        return;
    m_composited = composited;
    m_pill->setComposited(composited);
    update();
    emit shapeChanged();
}

QRegion ClickEffectsView::ringShape(const Ring &ring) const
{
    const double outer = ring.diameter() + ringStroke * ring.scale();
    const QRect bounds = centredSquare(ring.centre, outer + 2);
    if (m_composited)
        return QRegion(bounds);
    const QRect inner = centredSquare(ring.centre, std::max(0.0, ring.diameter() - ringStroke * ring.scale()));
    return QRegion(bounds, QRegion::Ellipse).subtracted(QRegion(inner, QRegion::Ellipse));
}

QRegion ClickEffectsView::shape() const
{
    QRegion shape = m_pill->shape();
    for (const Ring &ring : m_rings)
        shape += ringShape(ring);
    return shape;
}

void ClickEffectsView::paintEvent(QPaintEvent *)
{
    if (m_rings.empty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (const Ring &ring : m_rings) {
        const QColor base = ring.right ? rightColour() : leftColour();
        const double radius = ring.diameter() / 2;
        // The layer scales as a whole, its stroke with it.
        const double stroke = ringStroke * ring.scale();
        if (m_composited) {
            painter.setOpacity(ring.opacity());
            painter.setPen(QPen(withAlpha(base, ringStrokeAlpha), stroke));
            painter.setBrush(withAlpha(base, ringFillAlpha));
        } else {
            // Wider than the shape's outline, so that every pixel it lets through is the ring's.
            painter.setOpacity(1);
            painter.setPen(QPen(base, stroke + 4));
            painter.setBrush(Qt::NoBrush);
        }
        painter.drawEllipse(ring.centre, radius, radius);
    }
}

} // namespace tavrix
