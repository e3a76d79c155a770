#include "DAVev/Screenshot/Recording/ExclusionPlacement.h"

#include "DAVev/Screenshot/CaptureBarLayout.h"

namespace tavrix::ExclusionPlacement {

Placement origin(const QSizeF &barSize, const QRectF &region, const QRectF &visibleFrame, const QList<ScreenFrames> &screens)
{
    const QPointF own = CaptureBarLayout::origin(barSize, region, visibleFrame);
    if (!QRectF(own, barSize).intersects(region))
        return {own, false};
    for (const ScreenFrames &screen : screens) {
        if (!screen.frame.intersects(region))
            return {CaptureBarLayout::origin(barSize, region, screen.visibleFrame), false};
    }
    return {own, true};
}

} // namespace tavrix::ExclusionPlacement
