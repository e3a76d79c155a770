#include "DAVev/Launcher/KeyCapView.h"

#include "DAVev/Panel/PanelCardView.h"
#include "DAVev/Panel/PanelGlow.h"
#include "DAVev/Panel/PanelImageCache.h"
#include "DAVev/Panel/PanelShape.h"
#include "DAVev/Panel/PanelText.h"
#include "DAVev/Panel/Spring.h"
#include "Platform/Runtime/Scheduler.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

// A key's lift under the pointer: drawn by a sibling above the other caps when the card is live,
// laid over the card's still as a layer while the still is shown.
namespace tavrix {

namespace {

constexpr Spring hoverSpring{0.26, 0.6};
constexpr double frameInterval = 1.0 / 60.0;
// The fully lifted cap's shadow: its blur's standard deviation and its drop, in points.
constexpr double liftShadowBlur = 12;
constexpr double liftShadowDrop = 5;

struct BubbleLayout {
    QFont font;
    QRectF rect; // relative to the cap's top-left corner
};

BubbleLayout bubbleLayout(const QString &text, QSizeF capSize)
{
    const QFont font = PanelText::font(15, QFont::Medium);
    const QSizeF textSize = QFontMetricsF(font).size(Qt::TextSingleLine, text);
    const QSizeF size(textSize.width() + 20, textSize.height() + 8);
    return {font, QRectF(QPointF((capSize.width() - size.width()) / 2, -KeyCapView::bubbleRise), size)};
}

} // namespace

// Draws a hovered cap above its neighbours: shadow, grown cap and name bubble. Takes no input.
class KeyCapView::Lift : public QWidget {
public:
    static constexpr int margin = 40;

    explicit Lift(KeyCapView &cap) : QWidget(cap.parentWidget()), m_cap(cap)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_TranslucentBackground);
    }

    // Where the lift draws in its cap's parent, its name bubble taken anew.
    QRect reach()
    {
        QRectF area = QRectF(m_cap.geometry()).adjusted(-margin, -margin, margin, margin);
        m_name = m_cap.displayName();
        if (m_name) {
            m_bubble = bubbleLayout(*m_name, m_cap.m_size);
            area = area.united(m_bubble.rect.translated(m_cap.pos()).adjusted(-2, -2, 2, 2));
        }
        return area.toAlignedRect();
    }

    // Places the lift over its cap and above its siblings; the steps of the spring only repaint.
    void follow()
    {
        setGeometry(reach());
        raise();
        update();
    }

    // What a step of the spring draws at `progress`, in the lift's own pixels: its grown cap and
    // the shadow's reach (three deviations of its blur), not the name bubble.
    QRect stepArea(double progress) const
    {
        const double lift = PanelGlow::step(progress);
        const double half = lift * hoverGrowth / 2;
        const double reach = 3 * liftShadowBlur * lift + 2;
        const QRectF capRect(QPointF(m_cap.pos() - pos()), m_cap.m_size);
        const QRectF cast = capRect.adjusted(-half - reach, -half - reach, half + reach, half + reach).translated(0, liftShadowDrop * lift);
        const QRectF castArea = capRect.adjusted(-margin, -margin, margin, margin);
        const QSizeF scale = m_cap.scaleAt(progress);
        const QSizeF grown(capRect.width() * scale.width(), capRect.height() * scale.height());
        const QRectF grownCap(capRect.center() - QPointF(grown.width() / 2, grown.height() / 2), grown);
        return cast.intersected(castArea).united(grownCap).toAlignedRect().adjusted(-1, -1, 1, 1);
    }

    // Where the lift draws at `progress` in its cap's parent: the step's reach, the name bubble
    // while hovered, and the cap's own place.
    QRect drawnArea(double progress) const
    {
        QRect area = stepArea(progress).translated(pos()) | m_cap.geometry();
        if (m_name && m_cap.m_hovering)
            area |= bubbleArea().translated(m_cap.pos()).adjusted(-1, -1, 1, 1);
        return area;
    }

    // The lift with its cap's top-left corner at `origin`.
    void paintAt(QPainter &painter, QPointF origin) const
    {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.drawImage(origin - QPointF(margin, margin), shadow());
        paintGrownCap(painter, origin);
        if (m_name && m_cap.m_hovering)
            painter.drawImage(origin + bubbleArea().topLeft(), bubble());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The card's still holds every key at rest.
        if (const PanelCardView *card = PanelCardView::drawing(*this); card && card->rendersStill())
            return;
        QPainter painter(this);
        paintAt(painter, QPointF(m_cap.pos() - pos()));
    }

private:
    // The fully lifted cap is drawn once per look; the spring's steps scale that picture about
    // the cap's centre (in bands, off Qt's thread pool), and on full lift it lands pixel for pixel.
    void paintGrownCap(QPainter &painter, QPointF origin) const
    {
        const QImage picture = m_cap.liftedImage(devicePixelRatioF());
        const QRectF lifted(origin + m_cap.liftedArea().topLeft(), m_cap.liftedArea().size());
        const QSizeF scale = m_cap.hoverScale();
        const QSizeF full = m_cap.scaleAt(1);
        if (scale == full) {
            painter.drawImage(lifted.topLeft(), picture);
            return;
        }
        const QPointF centre = QRectF(origin, m_cap.m_size).center();
        const double x = scale.width() / full.width(), y = scale.height() / full.height();
        const QRectF step(centre.x() + (lifted.left() - centre.x()) * x, centre.y() + (lifted.top() - centre.y()) * y, lifted.width() * x,
                          lifted.height() * y);
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        PanelShape::drawImageInBands(painter, step, picture);
        painter.restore();
    }

    // The bubble's whole pixels around the cap's top-left: its picture keeps the rect's fraction.
    QRect bubbleArea() const { return m_bubble.rect.toAlignedRect(); }

    QImage bubble() const
    {
        const double ratio = devicePixelRatioF();
        const PanelPalette &palette = m_cap.m_palette;
        PanelImageKey key("keycap-bubble");
        key << *m_name << m_cap.m_size << ratio << palette.tooltipBg << palette.tooltipText;
        return PanelImageCache::shared().image(key.bytes(), [&] {
            const QRect area = bubbleArea();
            QImage image = clearPicture(area.size(), ratio);
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            const QRectF rect = m_bubble.rect.translated(-area.topLeft());
            painter.fillPath(PanelShape::capsule(rect), palette.tooltipBg);
            painter.setFont(m_bubble.font);
            painter.setPen(palette.tooltipText);
            painter.drawText(rect, Qt::AlignCenter, *m_name);
            return image;
        });
    }

    // The shadow of the cap grown to the current lift step, around the cap's own rectangle: the
    // same few pictures serve every cap of a size, whatever its name bubble.
    QImage shadow() const
    {
        const double lift = PanelGlow::step(m_cap.m_progress);
        const QSizeF capSize = m_cap.m_size;
        const QSizeF grownSize(capSize.width() + lift * hoverGrowth, capSize.height() + lift * hoverGrowth);
        const QRectF grown(QPointF(margin - (grownSize.width() - capSize.width()) / 2, margin - (grownSize.height() - capSize.height()) / 2), grownSize);
        const double radius = m_cap.cornerRadius() * std::min(grownSize.width() / capSize.width(), grownSize.height() / capSize.height());
        const QSize area = (capSize + QSizeF(2 * margin, 2 * margin)).toSize();
        return PanelGlow::render(area, devicePixelRatioF(), PanelShape::continuousRect(grown, radius),
                                 {QColor::fromRgbF(0, 0, 0, float(0.45 * lift)), liftShadowBlur * lift, liftShadowDrop * lift});
    }

    KeyCapView &m_cap;
    std::optional<QString> m_name;
    BubbleLayout m_bubble;
};

KeyCapView::~KeyCapView()
{
    m_ticker.cancel();
    delete m_lift;
}

bool KeyCapView::liftShown() const
{
    return m_lift && m_lift->isVisible();
}

void KeyCapView::setHovering(bool hovering)
{
    if (hovering == m_hovering)
        return;
    changeLift([&] {
        m_hovering = hovering;
        // The ring and the bubble change at once.
        if (liftShown()) {
            if (hovering)
                m_lift->follow(); // back above a neighbour's lift that is still settling
            else
                m_lift->update();
        }
        m_lookChanged = true;
        if (!m_scheduler) {
            m_ticker.cancel();
            setProgress(hovering ? 1 : 0);
            return;
        }
        m_animationFrom = m_progress;
        m_animationStart = m_scheduler->now();
        m_ticker.cancel();
        m_ticker = m_scheduler->every(frameInterval, [this] { animateLift(); });
        setProgress(m_progress);
    });
}

void KeyCapView::putAtRest()
{
    changeLift([&] {
        m_ticker.cancel();
        m_hovering = false;
        setProgress(0);
    });
}

void KeyCapView::animateLift()
{
    changeLift([&] {
        const double target = m_hovering ? 1 : 0;
        const double elapsed = m_scheduler->now() - m_animationStart;
        if (elapsed >= hoverSpring.settleTime()) {
            m_ticker.cancel();
            setProgress(target);
            return;
        }
        setProgress(m_animationFrom + (target - m_animationFrom) * hoverSpring.progress(elapsed));
    });
}

void KeyCapView::changeLift(const std::function<void()> &change)
{
    PanelCardView *card = parentWidget() ? PanelCardView::drawing(*this) : nullptr;
    if (card && card != m_card) {
        m_card = card;
        connect(card, &PanelCardView::stillShownChanged, this, &KeyCapView::followStill, Qt::UniqueConnection);
    }
    // The lift is never in the card's still, which holds the key at rest.
    if (card && !card->drawsStill())
        card->changeApartFromStill(change);
    else
        change();
}

void KeyCapView::setProgress(double progress)
{
    m_progress = progress;
    const bool lookChanged = std::exchange(m_lookChanged, false);
    // Lifted caps are drawn above their neighbours until they are back at rest; meanwhile the
    // cap itself draws nothing.
    const bool lifted = m_hovering || m_progress > 0;
    if (!parentWidget()) {
        update();
        return;
    }
    if (m_card && m_card->drawsStill()) {
        layLift(lifted, lookChanged);
        return;
    }
    if (!lifted) {
        if (m_lift && !m_lift->isHidden()) {
            m_lift->hide();
            update();
        }
        return;
    }
    if (!m_lift)
        m_lift = new Lift(*this);
    if (!m_lift->isVisible()) {
        m_lift->follow();
        m_lift->show();
        update();
    } else if (liftShowsOtherwise(progress)) {
        m_lift->update(m_lift->stepArea(m_drawnProgress).united(m_lift->stepArea(progress)));
    } else {
        return;
    }
    m_drawnProgress = progress;
}

void KeyCapView::layLift(bool lifted, bool lookChanged)
{
    // The live widgets show the lift as it was when the still came up, until it goes.
    m_liveBehind = true;
    if (!lifted) {
        m_card->clearLayer(this);
        m_laid = false;
        m_drawnProgress = m_progress;
        return;
    }
    const bool moving = m_ticker.isValid() && !m_ticker.isCancelled();
    if (m_laid && !lookChanged && moving == m_laidMoving && !liftShowsOtherwise(m_progress))
        return;
    if (!m_lift) {
        m_lift = new Lift(*this);
        m_lift->hide();
    }
    // Within the card, where the live lift is cut too; its name is laid out again only when it
    // may have changed.
    if (!m_laid || lookChanged)
        m_layerReach = m_lift->reach() & parentWidget()->rect();
    // Only where this step draws: the server lays every pixel of it over each frame.
    const QRect area = m_lift->drawnArea(m_progress) & m_layerReach;
    m_card->setLayer(this, area, [this](QPainter &painter) { paintLayer(painter); }, moving);
    m_laid = true;
    m_laidMoving = moving;
    m_drawnProgress = m_progress;
}

void KeyCapView::paintLayer(QPainter &painter) const
{
    // The still holds the cap at rest under the lift, which the live cap leaves out: the card's
    // ground is laid over it first.
    const QRectF capRect(pos(), m_size);
    if (m_ground) {
        painter.save();
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(capRect, m_ground(painter.deviceTransform().m11()));
        painter.restore();
    }
    m_lift->paintAt(painter, capRect.topLeft());
}

void KeyCapView::followStill(bool shown)
{
    if (shown) {
        // A key lifted live as the card fades out goes on as a layer.
        if (m_hovering || m_progress > 0) {
            m_lookChanged = true;
            setProgress(m_progress);
        }
        return;
    }
    if (!std::exchange(m_liveBehind, false))
        return;
    m_laid = false;
    m_drawnProgress = m_progress;
    if (m_hovering || m_progress > 0) {
        m_lift->follow();
        m_lift->show();
    } else if (m_lift) {
        m_lift->hide();
    }
    update();
}

bool KeyCapView::liftShowsOtherwise(double progress) const
{
    if (progress == m_drawnProgress)
        return false;
    // The spring's end lands on the lifted picture itself.
    if (progress == (m_hovering ? 1 : 0))
        return true;
    // Late in the spring the cap's edges move by a fraction of a pixel a frame: such a frame
    // would draw the same, and only repaint the keys around it.
    const double moved = std::abs(progress - m_drawnProgress) * hoverGrowth / 2 * devicePixelRatioF();
    return moved >= 1 || PanelGlow::step(progress) != PanelGlow::step(m_drawnProgress);
}

QRect KeyCapView::liftedArea() const
{
    const double half = hoverGrowth / 2;
    return QRectF(QPointF(-half, -half), m_size + QSizeF(hoverGrowth, hoverGrowth)).toAlignedRect();
}

QImage KeyCapView::liftedImage(double ratio) const
{
    return PanelImageCache::shared().image(lookKey("keycap-lifted", ratio).bytes(), [&] {
        const QRect area = liftedArea();
        QImage image = clearPicture(area.size(), ratio);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF rect(QPointF(0, 0), m_size);
        const QSizeF full = scaleAt(1);
        painter.translate(-area.topLeft() + rect.center());
        painter.scale(full.width(), full.height());
        painter.translate(-rect.center());
        paintCap(painter, rect);
        return image;
    });
}

void KeyCapView::refresh()
{
    update();
    if (liftShown())
        m_lift->follow();
}

void KeyCapView::moveEvent(QMoveEvent *)
{
    if (liftShown())
        m_lift->follow();
}

} // namespace tavrix
