#include "DAVev/Panel/PanelShape.h"

#include <QPainter>

#include <algorithm>

namespace tavrix {

namespace {

constexpr double extensionFactor = 1.28; // how far before the corner the curve starts
constexpr double circularHandle = 0.4477; // Bézier handle of a quarter circle, per radius
constexpr double continuousHandle = 0.37;

} // namespace

QPainterPath PanelShape::continuousRect(const QRectF &rect, double radius)
{
    QPainterPath path;
    if (rect.isEmpty())
        return path;
    radius = std::max(0.0, radius);
    const double reach = std::min(radius * extensionFactor, std::min(rect.width(), rect.height()) / 2);
    // Within a circular arc's reach the corner is a quarter circle; beyond it the handles
    // shorten towards the continuous shape.
    const double stretch = radius > 0 ? std::clamp((reach - radius) / (radius * (extensionFactor - 1)), 0.0, 1.0) : 0;
    const double handle = reach <= radius ? reach * circularHandle
                                          : radius * (circularHandle - (circularHandle - continuousHandle) * stretch);
    const double l = rect.left(), t = rect.top(), r = rect.right(), b = rect.bottom();
    path.moveTo(l + reach, t);
    path.lineTo(r - reach, t);
    path.cubicTo(r - handle, t, r, t + handle, r, t + reach);
    path.lineTo(r, b - reach);
    path.cubicTo(r, b - handle, r - handle, b, r - reach, b);
    path.lineTo(l + reach, b);
    path.cubicTo(l + handle, b, l, b - handle, l, b - reach);
    path.lineTo(l, t + reach);
    path.cubicTo(l, t + handle, l + handle, t, l + reach, t);
    path.closeSubpath();
    return path;
}

QPainterPath PanelShape::capsule(const QRectF &rect)
{
    return continuousRect(rect, capsuleRadius(rect));
}

void PanelShape::strokeInside(QPainter &painter, const QRectF &rect, double radius, const QColor &colour, double width)
{
    const double inset = width / 2;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(colour, width));
    painter.drawPath(continuousRect(rect.adjusted(inset, inset, -inset, -inset), std::max(0.0, radius - inset)));
    painter.restore();
}

} // namespace tavrix
