#pragma once

#include <QPointF>
#include <QRectF>

#include <optional>
#include <vector>

namespace tavrix {

// Which screen a capture freezes, in global y-up points.
namespace CaptureDisplayLayout {

// The first frame that holds the point with x in [minX, maxX) and y in (minY, maxY] (the
// lower screen owns a shared horizontal edge); else the first frame that, grown by 1 point,
// holds it; else none.
std::optional<std::size_t> frameIndex(const QPointF &point, const std::vector<QRectF> &frames);

} // namespace CaptureDisplayLayout

} // namespace tavrix
