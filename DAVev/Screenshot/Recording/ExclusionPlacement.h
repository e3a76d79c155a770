#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

namespace tavrix {

// Where a bar that must stay out of a recording goes. The screen grab cannot leave a window
// out of the picture, so the bar must sit outside the recorded region: next to it on its own
// screen when there is room above or below, else at the last-resort place of the first other
// screen (in the screens' order) that the region does not reach. With no such screen it
// stays where it would be, over the region, and is recorded. All in global y-up points.
namespace ExclusionPlacement {

struct ScreenFrames {
    QRectF frame;
    QRectF visibleFrame;
};

struct Placement {
    QPointF origin;
    bool overRegion = false;
};

// The first screen, in the screens' order, that the region does not reach; nothing when every one is reached.
const ScreenFrames *firstScreenOutside(const QRectF &region, const QList<ScreenFrames> &screens);

Placement origin(const QSizeF &barSize, const QRectF &region, const QRectF &visibleFrame, const QList<ScreenFrames> &screens);

} // namespace ExclusionPlacement

} // namespace tavrix
