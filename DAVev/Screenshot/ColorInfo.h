#pragma once

#include <QColor>
#include <QString>

namespace tavrix {

// What the picker shows of one colour: its hex, rgb and hsb forms, the swatch and whether a
// dark border suits it. Channels are 8-bit sRGB, so R, G and B come out exact.
struct ColorInfo {
    QString hex;
    QString rgb;
    QString hsb;
    QColor swatch;
    bool isLight = false;

    static ColorInfo from(const QColor &colour);
    // (0.299 R + 0.587 G + 0.114 B) / 255 of the rounded channels.
    static double luma(int red, int green, int blue);

    bool operator==(const ColorInfo &) const = default;
};

} // namespace tavrix
