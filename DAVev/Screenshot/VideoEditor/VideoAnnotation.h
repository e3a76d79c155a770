#pragma once

#include "DAVev/Core/RGBAColor.h"
#include "DAVev/Screenshot/StrokeThickness.h"

#include <QPointF>
#include <QRectF>
#include <QString>
#include <QUuid>

#include <vector>

namespace tavrix {

// One drawing over the whole clip, in frame fractions: x from the left, y from the top, both
// 0 to 1. Rectangles, arrows and mosaics hold the drag's start and end, a pen its path in
// drawing order, a text its top-left corner.
struct VideoAnnotation {
    enum class Kind { rectangle, arrow, pen, text, mosaic };

    QUuid id = QUuid::createUuid();
    Kind kind = Kind::rectangle;
    std::vector<QPointF> points;
    RGBAColor color = RGBAColor::red;
    StrokeThickness thickness = StrokeThickness::medium;
    QString text;

    // Exact, not QPointF's fuzzy comparison: an edit that moves a point is a change.
    bool operator==(const VideoAnnotation &other) const;

    // Spanned by the first and the last point in any corner order; zero without points.
    QRectF rect() const;
    // The smallest rectangle holding every point; zero without points.
    QRectF bbox() const;

    // "rectangle", "arrow", "pen", "text" or "mosaic".
    static QString kindName(Kind kind);
};

} // namespace tavrix
