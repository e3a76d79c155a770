#include "DAVev/Screenshot/VideoEditor/VideoAnnotation.h"

#include <algorithm>
#include <cmath>

namespace tavrix {

bool VideoAnnotation::operator==(const VideoAnnotation &other) const
{
    const auto samePoint = [](const QPointF &a, const QPointF &b) { return a.x() == b.x() && a.y() == b.y(); };
    return id == other.id && kind == other.kind && color == other.color && thickness == other.thickness &&
           text == other.text && std::equal(points.begin(), points.end(), other.points.begin(), other.points.end(), samePoint);
}

QRectF VideoAnnotation::rect() const
{
    if (points.empty())
        return {};
    const QPointF &a = points.front();
    const QPointF &b = points.back();
    return {std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::abs(b.x() - a.x()), std::abs(b.y() - a.y())};
}

QRectF VideoAnnotation::bbox() const
{
    if (points.empty())
        return {};
    double left = points.front().x(), right = left, top = points.front().y(), bottom = top;
    for (const QPointF &point : points) {
        left = std::min(left, point.x());
        right = std::max(right, point.x());
        top = std::min(top, point.y());
        bottom = std::max(bottom, point.y());
    }
    return {left, top, right - left, bottom - top};
}

QString VideoAnnotation::kindName(Kind kind)
{
    switch (kind) {
    case Kind::rectangle:
        return QStringLiteral("rectangle");
    case Kind::arrow:
        return QStringLiteral("arrow");
    case Kind::pen:
        return QStringLiteral("pen");
    case Kind::text:
        return QStringLiteral("text");
    case Kind::mosaic:
        return QStringLiteral("mosaic");
    }
    return {};
}

} // namespace tavrix
