#include "DAVev/Panel/PanelShape.h"

#include <QPaintEngine>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tavrix {

namespace {

constexpr double extensionFactor = 1.28; // how far before the corner the curve starts
constexpr double circularHandle = 0.4477; // Bézier handle of a quarter circle, per radius
constexpr double continuousHandle = 0.37;
constexpr int bandRows = 4;

// Whether the painter's device pixels are the paint device's own, whole pixels apart.
bool mapsPixelForPixel(const QPainter &painter)
{
    const double ratio = painter.device()->devicePixelRatioF();
    const QTransform device = painter.deviceTransform();
    return device.type() <= QTransform::TxScale && device.m11() == ratio && device.m22() == ratio && device.dx() == std::floor(device.dx())
           && device.dy() == std::floor(device.dy());
}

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

void PanelShape::paintInBands(QPainter &painter, const QRectF &rect, const std::function<void()> &paint)
{
    // Elsewhere clipping may move pixels: Qt's thin-line path draws a clipped line scaled below
    // one pixel a little differently.
    if (!painter.device() || !mapsPixelForPixel(painter)) {
        paint();
        return;
    }
    const QTransform device = painter.deviceTransform();
    QRect rows = device.mapRect(rect).toAlignedRect();
    // Bands the paint event's region leaves out would draw nothing: a widget drawn a part at a
    // time would otherwise pay for all its bands in each part.
    if (const QRegion exposed = painter.paintEngine()->systemClip(); !exposed.isEmpty())
        rows &= exposed.boundingRect();
    // Each band edge comes from one expression shared with the neighbouring band, so the bands
    // neither overlap nor leave a row out once rounded to device pixels.
    const auto logicalY = [&](int row) { return (row - device.dy()) / device.m22(); };
    for (int top = rows.top(); top <= rows.bottom(); top += bandRows) {
        painter.save();
        painter.setClipRect(QRectF(QPointF(rect.left(), logicalY(top)), QPointF(rect.right(), logicalY(top + bandRows))), Qt::IntersectClip);
        paint();
        painter.restore();
    }
}

} // namespace tavrix
