#include "DAVev/Screenshot/LongFrameView.h"

#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Screenshot/CaptureSpace.h"

#include <QPainter>

#include <cmath>

namespace tavrix {

namespace {

constexpr double grow = 2;
constexpr double lineWidth = 2;

} // namespace

LongFrameView::LongFrameView(const QRectF &regionInView, const QSize &screenSize) : m_regionInView(regionInView)
{
    resize(screenSize);
}

QRectF LongFrameView::outline() const
{
    return CaptureSpace::widgetFromCanvas(m_regionInView, height()).adjusted(-grow, -grow, grow, grow);
}

QRegion LongFrameView::ring() const
{
    const double half = lineWidth / 2;
    const QRect outer = outline().adjusted(-half, -half, half, half).toAlignedRect();
    const QRectF innerF = outline().adjusted(half, half, -half, -half);
    const QRect inner(QPoint(int(std::ceil(innerF.left())), int(std::ceil(innerF.top()))),
                      QPoint(int(std::floor(innerF.right())) - 1, int(std::floor(innerF.bottom())) - 1));
    return QRegion(outer).subtracted(QRegion(inner));
}

void LongFrameView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(QPen(PanelInk::accent(), lineWidth));
    painter.drawRect(outline());
}

} // namespace tavrix
