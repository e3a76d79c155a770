#include "DAVev/Screenshot/Recording/RecordOutlineView.h"

#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Screenshot/CaptureSpace.h"

#include <QPainter>
#include <QPainterPath>

namespace tavrix {

namespace {

constexpr double outlineStroke = 1.5;
// The opaque ring drawn without a compositing manager: whole pixels, close to the stroke.
constexpr int opaqueRingWidth = 2;

} // namespace

RecordOutlineView::RecordOutlineView(const QRectF &regionInView, const QSize &screenSize) : m_regionInView(regionInView)
{
    setAttribute(Qt::WA_TranslucentBackground);
    resize(screenSize);
}

QRectF RecordOutlineView::region() const
{
    return CaptureSpace::widgetFromCanvas(m_regionInView, height());
}

QRect RecordOutlineView::coveredRegion() const
{
    return region().toAlignedRect();
}

void RecordOutlineView::setComposited(bool composited)
{
    if (composited == m_composited)
        return;
    m_composited = composited;
    update();
}

QRegion RecordOutlineView::shape() const
{
    const QRect inner = coveredRegion();
    const QRegion outer = m_composited ? QRegion(rect()) : QRegion(inner.adjusted(-opaqueRingWidth, -opaqueRingWidth, opaqueRingWidth, opaqueRingWidth));
    return outer.subtracted(QRegion(inner));
}

void RecordOutlineView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (!m_composited) {
        painter.setClipRegion(shape());
        painter.fillRect(rect(), PanelInk::accent());
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath dimming;
    dimming.setFillRule(Qt::OddEvenFill);
    dimming.addRect(QRectF(rect()));
    dimming.addRect(region());
    painter.fillPath(dimming, QColor::fromRgbF(0, 0, 0, 0.2f));
    painter.setPen(QPen(PanelInk::accent(), outlineStroke));
    painter.setBrush(Qt::NoBrush);
    const double out = outlineStroke;
    painter.drawRect(region().adjusted(-out, -out, out, out));
}

} // namespace tavrix
