#include "DAVev/Notch/NotchGeometry.h"

#include <algorithm>
#include <cmath>

namespace tavrix::NotchGeometry {

std::optional<platform::Screens::Screen> activeScreen(const platform::Screens &screens)
{
    return screens.mainScreen();
}

double gap(const Notch &notch)
{
    if (!(notch.safeTopInset > 0))
        return 0;
    if (!notch.topLeftArea || !notch.topRightArea)
        return unknownGap;
    return std::max(notch.topRightArea->left() - notch.topLeftArea->right(), 0.0);
}

double collapsedHeight(const Notch &notch)
{
    return notch.safeTopInset > 0 ? notch.safeTopInset + overshoot : tabHeight;
}

QSizeF collapsedSize(const Notch &notch)
{
    return {gap(notch) + 2 * earWidth, collapsedHeight(notch)};
}

QRectF frame(const QRectF &screenFrame, double width, double height, double topExtend)
{
    // std::round takes halves away from zero.
    const double x = std::round(screenFrame.center().x() - width / 2);
    const double y = std::round(screenFrame.bottom() + topExtend - height);
    return {x, y, width, height};
}

} // namespace tavrix::NotchGeometry
