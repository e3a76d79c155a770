#include "DAVev/Screenshot/CaptureBarLayout.h"

#include <cmath>

namespace tavrix::CaptureBarLayout {

QPointF origin(const QSizeF &barSize, const QRectF &region, const QRectF &visible)
{
    const double w = barSize.width();
    const double h = barSize.height();
    const double visibleMaxX = visible.x() + visible.width();
    const double visibleMaxY = visible.y() + visible.height();
    double x = region.x() + region.width() / 2 - w / 2;
    if (x <= visible.x() + 8)
        x = visible.x() + 8;
    if (visibleMaxX - w - 8 < x)
        x = visibleMaxX - w - 8;
    double y = region.y() - 14 - h;
    if (y < visible.y() + 8) {
        y = region.y() + region.height() + 14;
        if (y + h > visibleMaxY - 8)
            y = visible.y() + 12;
    }
    return {std::round(x), std::round(y)};
}

} // namespace tavrix::CaptureBarLayout
