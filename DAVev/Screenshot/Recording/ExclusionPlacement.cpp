#include "DAVev/Screenshot/Recording/ExclusionPlacement.h"

#include "DAVev/Screenshot/CaptureBarLayout.h"

#include <algorithm>

namespace tavrix::ExclusionPlacement {

const ScreenFrames *firstScreenOutside(const QRectF &region, const QList<ScreenFrames> &screens)
{
    const auto outside = std::find_if(screens.begin(), screens.end(), [&](const ScreenFrames &screen) { return !screen.frame.intersects(region); });
    return outside == screens.end() ? nullptr : &*outside;
}

Placement origin(const QSizeF &barSize, const QRectF &region, const QRectF &visibleFrame, const QList<ScreenFrames> &screens)
{
    const QPointF own = CaptureBarLayout::origin(barSize, region, visibleFrame);
    if (!QRectF(own, barSize).intersects(region))
        return {own, false};
    if (const ScreenFrames *other = firstScreenOutside(region, screens))
        return {CaptureBarLayout::origin(barSize, region, other->visibleFrame), false};
    return {own, true};
}

} // namespace tavrix::ExclusionPlacement
