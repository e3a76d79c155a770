#include "DAVev/Screenshot/ColorInfo.h"

#include <cmath>

namespace tavrix {

namespace {

constexpr double lightLuma = 0.7;

// std::lround rounds halves away from zero.
int scaled(double component, double scale)
{
    return int(std::lround(component * scale));
}

QString hexOf(int red, int green, int blue)
{
    return QStringLiteral("#%1%2%3")
        .arg(red, 2, 16, QLatin1Char('0'))
        .arg(green, 2, 16, QLatin1Char('0'))
        .arg(blue, 2, 16, QLatin1Char('0'))
        .toUpper();
}

} // namespace

double ColorInfo::luma(int red, int green, int blue)
{
    return (0.299 * red + 0.587 * green + 0.114 * blue) / 255;
}

ColorInfo ColorInfo::from(const QColor &colour)
{
    // A still's pixel carries no colour profile and is taken as sRGB as it stands.
    const QColor srgb = colour.toRgb();
    const int red = scaled(srgb.redF(), 255);
    const int green = scaled(srgb.greenF(), 255);
    const int blue = scaled(srgb.blueF(), 255);
    const QColor hsv = srgb.toHsv();
    // Qt gives a grey the hue -1; it has none to speak of, so it reads as 0.
    const double hue = std::max(0.0, double(hsv.hsvHueF()));
    const QString hsb = QStringLiteral("hsb(%1, %2%, %3%)")
                            .arg(scaled(hue, 360))
                            .arg(scaled(hsv.hsvSaturationF(), 100))
                            .arg(scaled(hsv.valueF(), 100));
    return {
        .hex = hexOf(red, green, blue),
        .rgb = QStringLiteral("rgb(%1, %2, %3)").arg(red).arg(green).arg(blue),
        .hsb = hsb,
        .swatch = srgb,
        .isLight = luma(red, green, blue) > lightLuma,
    };
}

} // namespace tavrix
