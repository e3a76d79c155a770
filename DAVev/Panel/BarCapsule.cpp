#include "DAVev/Panel/BarCapsule.h"

#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelShape.h"
#include "Platform/Desktop/OverrideRedirectWindow.h"

#include <QPainter>

namespace tavrix {

QPainterPath BarCapsule::outline(const QRectF &bounds)
{
    return PanelShape::capsule(bounds);
}

void BarCapsule::paint(QPainter &painter, const QRectF &bounds)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(outline(bounds), fill());
    PanelShape::strokeInside(painter, bounds, PanelShape::capsuleRadius(bounds), PanelInk::white(0.12));
    painter.restore();
}

void BarCapsule::shape(platform::OverrideRedirectWindow &window, const QSize &size)
{
    QColor ground = fill();
    ground.setAlphaF(1);
    window.setOutline(outline(QRectF(QPointF(), size)), ground);
}

} // namespace tavrix
