#pragma once

#include "DAVev/Panel/PanelText.h"

#include <QFontMetricsF>
#include <QString>

#include <algorithm>
#include <cmath>

namespace tavrix::option_key_name {

inline constexpr double pixelSize = 19;
inline constexpr double smallestPixelSize = 12;
inline constexpr double sideInset = 8;

// The font of a layer key's name ("Left Alt", "Alt izquierdo"): its usual size, made smaller
// as far as needed for the name to stay inside a key `keyWidth` wide.
inline QFont font(const QString &name, double keyWidth)
{
    const QFont usual = PanelText::font(pixelSize, QFont::Normal);
    const double room = keyWidth - 2 * sideInset;
    const double wide = QFontMetricsF(usual).horizontalAdvance(name);
    if (wide <= room)
        return usual;
    return PanelText::font(std::max(smallestPixelSize, std::floor(pixelSize * room / wide * 2) / 2), QFont::Normal);
}

} // namespace tavrix::option_key_name
