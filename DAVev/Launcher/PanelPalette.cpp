#include "DAVev/Launcher/PanelPalette.h"

namespace tavrix {

namespace {

QColor rgb(double r, double g, double b, double a = 1)
{
    return QColor::fromRgbF(float(r), float(g), float(b), float(a));
}

QColor bytes(int r, int g, int b)
{
    return rgb(r / 255.0, g / 255.0, b / 255.0);
}

QColor white(double a)
{
    return rgb(1, 1, 1, a);
}

QColor clayLine(double a)
{
    return rgb(0.353, 0.271, 0.141, a);
}

PanelPalette spotlight()
{
    return {bytes(29, 32, 48), bytes(15, 17, 25), white(0.14), white(0.16), white(0.24), white(0.88),
            white(1),          white(0.66),       white(0.18), white(0.26), white(0.94), white(1),
            rgb(0.09, 0.09, 0.11), rgb(0.55, 0.66, 1.0)};
}

PanelPalette sunset()
{
    const QColor ink = rgb(0.227, 0.176, 0.114);
    const QColor dark = rgb(0.18, 0.13, 0.09);
    return {bytes(240, 175, 130), bytes(214, 120, 95), white(0.5), white(0.38), white(0.6), ink,
            dark,                 rgb(0.34, 0.26, 0.18), white(0.44), white(0.62), ink, dark,
            rgb(0.96, 0.92, 0.85), rgb(0.753, 0.286, 0.184)};
}

PanelPalette clay()
{
    const QColor ink = rgb(0.341, 0.29, 0.216);
    const QColor dark = rgb(0.165, 0.137, 0.086);
    const QColor key = bytes(229, 214, 180);
    return {bytes(217, 198, 158), bytes(203, 180, 135), clayLine(0.22), key, clayLine(0.15), ink,
            dark,                 rgb(0.435, 0.376, 0.282), key,        clayLine(0.15), ink, dark,
            rgb(0.941, 0.894, 0.8), rgb(0.749, 0.384, 0.2)};
}

} // namespace

PanelPalette PanelPalette::make(PanelTheme theme)
{
    switch (theme) {
    case PanelTheme::spotlight:
        return spotlight();
    case PanelTheme::sunset:
        return sunset();
    case PanelTheme::clay:
        return clay();
    }
    return spotlight();
}

} // namespace tavrix
