#include "DAVev/Panel/PanelShape.h"

#include "DAVev/Panel/PanelImageCache.h"

#include <QPaintEngine>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tavrix {

namespace {

constexpr double extensionFactor = 1.28; // how far before the corner the curve starts
constexpr double circularHandle = 0.4477; // Bézier handle of a quarter circle, per radius
constexpr double continuousHandle = 0.37;
constexpr int shapeBandRows = 4;
// A picture's blend is one span per row and clip rectangle: a band of this many rows stays under
// the pool's threshold with up to three rectangles of a paint event's region side by side.
constexpr int imageBandRows = 32;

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

QRegion PanelShape::outlineArea(const QRectF &rect, double radius, double width)
{
    const QRect whole = rect.toAlignedRect();
    const int reach = int(std::ceil(std::min(std::max(0.0, radius) * extensionFactor, std::min(rect.width(), rect.height()) / 2))) + 1;
    const int strip = int(std::ceil(width)) + 1;
    QRegion area = QRegion(whole).subtracted(QRegion(whole.adjusted(strip, strip, -strip, -strip)));
    const QSize corner(reach, reach);
    area += QRect(whole.topLeft(), corner);
    area += QRect(QPoint(whole.right() - reach + 1, whole.top()), corner);
    area += QRect(QPoint(whole.left(), whole.bottom() - reach + 1), corner);
    area += QRect(QPoint(whole.right() - reach + 1, whole.bottom() - reach + 1), corner);
    return area;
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

namespace {

// Runs `paint` once per band of `bandRows` device rows of `rect` that the paint event exposes,
// clipped to the band. Band edges are device rows mapped back, each from one expression shared
// with the neighbouring band, so the bands neither overlap nor leave a row out once rounded.
void inBands(QPainter &painter, const QRectF &rect, int bandRows, const std::function<void()> &paint)
{
    const QTransform device = painter.deviceTransform();
    QRect rows = device.mapRect(rect).toAlignedRect();
    // Bands the paint event's region leaves out would draw nothing: a widget drawn a part at a
    // time would otherwise pay for all its bands in each part.
    if (const QRegion exposed = painter.paintEngine()->systemClip(); !exposed.isEmpty())
        rows &= exposed.boundingRect();
    const auto logicalY = [&](int row) { return (row - device.dy()) / device.m22(); };
    for (int top = rows.top(); top <= rows.bottom(); top += bandRows) {
        painter.save();
        painter.setClipRect(QRectF(QPointF(rect.left(), logicalY(top)), QPointF(rect.right(), logicalY(top + bandRows))), Qt::IntersectClip);
        paint();
        painter.restore();
    }
}

} // namespace

void PanelShape::paintInBands(QPainter &painter, const QRectF &rect, const std::function<void()> &paint)
{
    // Elsewhere clipping may move pixels: Qt's thin-line path draws a clipped line scaled below
    // one pixel a little differently.
    if (!painter.device() || !mapsPixelForPixel(painter)) {
        paint();
        return;
    }
    inBands(painter, rect, shapeBandRows, paint);
}

void PanelShape::drawImageInBands(QPainter &painter, const QRectF &target, const QImage &image)
{
    const auto draw = [&] { painter.drawImage(target, image); };
    // Turned or sheared: drawn whole (no panel is).
    if (!painter.device() || painter.deviceTransform().type() > QTransform::TxScale) {
        draw();
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    inBands(painter, target, imageBandRows, draw);
    painter.restore();
}

void PanelShape::paintSurface(QPainter &painter, const QRectF &rect, double radius, const QColor &fill, const QColor &edge)
{
    const auto paint = [&](QPainter &onto, const QRectF &area) {
        onto.save();
        onto.setRenderHint(QPainter::Antialiasing);
        onto.fillPath(continuousRect(area, radius), fill);
        onto.restore();
        strokeInside(onto, area, radius, edge);
    };
    const QTransform device = painter.deviceTransform();
    // Turned, sheared or stretched (no panel is): drawn as shapes.
    if (!painter.device() || device.type() > QTransform::TxScale || device.m11() != device.m22()) {
        paint(painter, rect);
        return;
    }
    const double scale = device.m11();
    const QImage picture = PanelImageCache::shared().image((PanelImageKey("surface") << rect.size() << radius << fill << edge << scale).bytes(), [&] {
        QImage image((rect.size() * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(scale);
        image.fill(Qt::transparent);
        QPainter onto(&image);
        paint(onto, QRectF(QPointF(0, 0), rect.size()));
        return image;
    });
    drawImageInBands(painter, rect, picture);
}

} // namespace tavrix
