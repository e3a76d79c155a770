#include "DAVev/Notch/NotchShape.h"

#include <algorithm>

namespace tavrix {

QPainterPath NotchShape::path(const QSizeF &size) const
{
    const double w = size.width();
    const double h = size.height();
    const double t = std::max(std::min({topRadius, h, w / 2}), 0.0);
    const double b = std::max(std::min({bottomRadius, h - t, w / 2 - t}), 0.0);
    QPainterPath out;
    out.moveTo(0, 0);
    out.quadTo(t, 0, t, t);
    out.lineTo(t, h - b);
    out.quadTo(t, h, t + b, h);
    out.lineTo(w - t - b, h);
    out.quadTo(w - t, h, w - t, h - b);
    out.lineTo(w - t, t);
    out.quadTo(w - t, 0, w, 0);
    out.closeSubpath();
    return out;
}

} // namespace tavrix
