#include "DAVev/Panel/FittedFont.h"

#include <QFontMetricsF>

#include <algorithm>

namespace tavrix {

QFont fittedFont(QFont font, const QString &text, double width, double minimum)
{
    const double natural = QFontMetricsF(font).horizontalAdvance(text);
    if (natural > width && natural > 0)
        font.setPointSizeF(font.pointSizeF() * std::max(minimum, width / natural));
    return font;
}

} // namespace tavrix
