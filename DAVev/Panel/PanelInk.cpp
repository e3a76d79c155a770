#include "DAVev/Panel/PanelInk.h"

namespace tavrix {

QColor PanelInk::white(double opacity)
{
    return rgb(1, 1, 1, opacity);
}

QColor PanelInk::rgb(double red, double green, double blue, double opacity)
{
    return QColor::fromRgbF(float(red), float(green), float(blue), float(opacity));
}

QPalette PanelInk::darkPalette()
{
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x1e, 0x1f, 0x24));
    dark.setColor(QPalette::Base, QColor(0x26, 0x27, 0x2d));
    dark.setColor(QPalette::AlternateBase, QColor(0x2c, 0x2d, 0x33));
    dark.setColor(QPalette::Button, QColor(0x33, 0x34, 0x3a));
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        dark.setColor(role, QColor(0xf2, 0xf2, 0xf5));
    dark.setColor(QPalette::PlaceholderText, QColor(0x8e, 0x8e, 0x93));
    dark.setColor(QPalette::Highlight, accent());
    return dark;
}

QColor PanelInk::withOpacity(QColor colour, double opacity)
{
    colour.setAlphaF(float(colour.alphaF() * opacity));
    return colour;
}

QColor PanelInk::mix(const QColor &from, const QColor &to, double progress)
{
    const auto lerp = [progress](float a, float b) { return float(a + (b - a) * progress); };
    return QColor::fromRgbF(lerp(from.redF(), to.redF()), lerp(from.greenF(), to.greenF()), lerp(from.blueF(), to.blueF()),
                            lerp(from.alphaF(), to.alphaF()));
}

QLinearGradient PanelInk::accentGradient(const QRectF &rect)
{
    QLinearGradient gradient(rect.topLeft(), rect.bottomRight());
    gradient.setColorAt(0, rgb(0.34, 0.54, 0.98));
    gradient.setColorAt(1, rgb(0.31, 0.70, 0.82));
    return gradient;
}

} // namespace tavrix
