#include "DAVev/Screenshot/Recording/CameraBubbleGeometry.h"

#include <algorithm>

namespace tavrix {

namespace {

double maxYOf(const QRectF &rect)
{
    return rect.y() + rect.height();
}

} // namespace

QRectF CameraBubbleGeometry::defaultFrame(const QRectF &region)
{
    constexpr double inset = 16;
    const double side = std::clamp(region.width() * 0.3, 160.0, 360.0);
    const double width = std::min(region.width(), side);
    const double height = std::min(region.height(), 0.75 * side);
    // The inset is measured with the unshrunk side.
    double x = std::max(region.right() - side - inset, region.left());
    x = std::min(region.right() - width, x);
    double y = std::max(maxYOf(region) - 0.75 * side - inset, region.y());
    y = std::min(maxYOf(region) - height, y);
    return QRectF(x, y, width, height);
}

QRectF CameraBubbleGeometry::moved(const QRectF &start, const QPointF &delta, const QRectF &region)
{
    double x = start.x() + delta.x();
    double y = start.y() + delta.y();
    if (!region.isEmpty()) {
        x = std::min(std::max(x, region.left()), region.right() - start.width());
        y = std::min(std::max(y, region.y()), maxYOf(region) - start.height());
    }
    return QRectF(QPointF(x, y), start.size());
}

QRectF CameraBubbleGeometry::resized(const QRectF &start, const QPointF &delta, const QRectF &region)
{
    double width = std::max(start.width() + delta.x(), minimumWidth);
    double height = std::max(start.height() - delta.y(), minimumHeight);
    // The region wins over the minimum.
    if (!region.isEmpty()) {
        width = std::min(region.right() - start.left(), width);
        height = std::min(maxYOf(start) - region.y(), height);
    }
    return QRectF(start.left(), maxYOf(start) - height, width, height);
}

QRectF CameraBubbleGeometry::grip(const QSizeF &bounds)
{
    return QRectF(bounds.width() - gripSize - gripInset, gripInset, gripSize, gripSize);
}

QRectF CameraBubbleGeometry::hitArea(const QSizeF &bounds)
{
    return QRectF(bounds.width() - gripSize - 8, 0, hitSize, hitSize);
}

} // namespace tavrix
