#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

namespace tavrix {

// Where a floating bar goes next to a region, in global y-up points: below the region, else
// above it, else near the bottom of the visible frame; 8 points from the visible frame's
// edges, 14 from the region.
namespace CaptureBarLayout {

QPointF origin(const QSizeF &barSize, const QRectF &region, const QRectF &visibleFrame);

} // namespace CaptureBarLayout

} // namespace tavrix
