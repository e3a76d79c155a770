#include "DAVev/Screenshot/CaptureDisplayLayout.h"

namespace tavrix::CaptureDisplayLayout {

namespace {

bool pointerIn(const QPointF &p, const QRectF &r)
{
    return p.x() >= r.x() && p.x() < r.x() + r.width() && p.y() > r.y() && p.y() <= r.y() + r.height();
}

bool contains(const QPointF &p, const QRectF &r)
{
    return p.x() >= r.x() && p.x() < r.x() + r.width() && p.y() >= r.y() && p.y() < r.y() + r.height();
}

} // namespace

std::optional<std::size_t> frameIndex(const QPointF &point, const std::vector<QRectF> &frames)
{
    for (std::size_t i = 0; i < frames.size(); ++i) {
        if (pointerIn(point, frames[i]))
            return i;
    }
    for (std::size_t i = 0; i < frames.size(); ++i) {
        if (contains(point, frames[i].adjusted(-1, -1, 1, 1)))
            return i;
    }
    return std::nullopt;
}

} // namespace tavrix::CaptureDisplayLayout
