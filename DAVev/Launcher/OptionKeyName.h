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
    // Text does not narrow exactly in proportion to its size: from the proportional guess, half
    // a pixel smaller until it fits.
    double size = std::max(smallestPixelSize, std::floor(pixelSize * room / wide * 2) / 2);
    QFont smaller = PanelText::font(size, QFont::Normal);
    while (size > smallestPixelSize && QFontMetricsF(smaller).horizontalAdvance(name) > room) {
        size -= 0.5;
        smaller = PanelText::font(size, QFont::Normal);
    }
    return smaller;
}

} // namespace tavrix::option_key_name
