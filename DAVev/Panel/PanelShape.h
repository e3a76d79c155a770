#pragma once

#include <QColor>
#include <QPainterPath>
#include <QRectF>
#include <QRegion>

#include <functional>

class QImage;
class QPainter;

namespace tavrix {

// Rounded shapes of the panel cards: continuous (smoothly curved) corners and capsules,
// and hairlines that lie entirely inside a shape's edge.
class PanelShape {
public:
    // Corners whose curvature starts gently, a little before where a circular arc would.
    static QPainterPath continuousRect(const QRectF &rect, double radius);
    // Corner radius half the shorter side.
    static QPainterPath capsule(const QRectF &rect);
    static double capsuleRadius(const QRectF &rect) { return std::min(rect.width(), rect.height()) / 2; }
    // Where the edge of a continuous rectangle can fall: its corners as far as their curve
    // reaches and strips `width` wide (and a pixel more) along its straight sides. A repaint
    // elsewhere needs neither the shape's clip nor a hairline inside its edge.
    static QRegion outlineArea(const QRectF &rect, double radius, double width);
    // A line of `width` drawn just inside the edge of the continuous rectangle.
    static void strokeInside(QPainter &painter, const QRectF &rect, double radius, const QColor &colour, double width = 1);
    // Runs `paint` (which draws within `rect`) a few device rows at a time where the painter
    // maps pixel for pixel, so large antialiased shapes stay off Qt's thread pool: its raster
    // painter hands a blend of more than ~96 spans there (whose threads then linger for half a
    // minute), and an antialiased edge is one span per pixel. Only the rows the paint event
    // exposes are drawn.
    static void paintInBands(QPainter &painter, const QRectF &rect, const std::function<void()> &paint);
    // Draws `image` into `target` a few device rows at a time at any scale, for the same reason;
    // only the rows the paint event exposes are drawn.
    static void drawImageInBands(QPainter &painter, const QRectF &target, const QImage &image);
    // A continuous rectangle in `fill` with a hairline of `edge` inside it, copied from a picture
    // made once per size, colours and scale: a part repainted many times a second (beside a
    // ticking ring or a blinking caret) then costs a copy of its rows, not the whole shape.
    static void paintSurface(QPainter &painter, const QRectF &rect, double radius, const QColor &fill, const QColor &edge);
};

} // namespace tavrix
