#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

namespace tavrix {

// Where the camera bubble sits and how a drag moves or resizes it, all y-up: a rectangle's
// y is its bottom. An empty region holds nothing in.
struct CameraBubbleGeometry {
    static constexpr double radius = 12;
    static constexpr double border = 2;
    static constexpr double gripSize = 22;
    static constexpr double gripInset = 4;
    static constexpr double gripRadius = 3;
    static constexpr double hitSize = 34;
    static constexpr double minimumWidth = 120;
    static constexpr double minimumHeight = 90;

    // A 4:3 bubble, 0.3 of the region's width within 160 to 360, 16 in from its top-right
    // corner; shrunk and held inside a smaller region.
    static QRectF defaultFrame(const QRectF &region);
    // `start` moved by `delta`, stopped at the region's edges.
    static QRectF moved(const QRectF &start, const QPointF &delta, const QRectF &region);
    // `start` grown right and down by `delta`, its top-left fixed; no smaller than the minimum
    // unless the region leaves less.
    static QRectF resized(const QRectF &start, const QPointF &delta, const QRectF &region);
    // In the bubble's own y-up points.
    static QRectF grip(const QSizeF &bounds);
    static QRectF hitArea(const QSizeF &bounds);
};

} // namespace tavrix
