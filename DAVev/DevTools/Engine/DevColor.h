#pragma once

#include "DAVev/DevTools/Engine/DevRGBA.h"

#include <QColor>
#include <QString>

#include <optional>

namespace tavrix {

// The colour tab's engine: reads hex, rgb(a), hsl(a) and hsb/hsv notations into one value and
// writes it back in four notations. Out-of-range numbers are clamped, not rejected.
class DevColor {
public:
    static std::optional<DevRGBA> parse(const QString &text);

    // "#RRGGBB", plus "AA" when alpha is below 1.
    static QString hexString(const DevRGBA &color);
    static QString rgbString(const DevRGBA &color);
    static QString hslString(const DevRGBA &color);
    // Alpha is never written.
    static QString hsbString(const DevRGBA &color);

    // "#RRGGBB" of a picked colour's sRGB components; its alpha is not used.
    static QString hex(const QColor &picked);
    static QColor qColor(const DevRGBA &color);
    // Whether text on the colour reads best in black: its BT.601 luma is above 0.6 (alpha aside).
    static bool prefersDarkInk(const DevRGBA &color);
};

} // namespace tavrix
