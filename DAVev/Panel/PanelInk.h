#pragma once

#include <QColor>
#include <QLinearGradient>
#include <QPalette>
#include <QRectF>

namespace tavrix {

// The shared palette of every panel card; the same under every theme.
class PanelInk {
public:
    static QColor white(double opacity);

    static QColor primary() { return white(1); }
    static QColor secondary() { return white(0.62); }
    static QColor tertiary() { return white(0.40); }
    static QColor quaternary() { return white(0.26); }
    static QColor surface() { return white(0.055); }
    static QColor surfaceElevated() { return white(0.075); }
    static QColor surfaceHover() { return white(0.12); }
    static QColor hairline() { return white(0.12); }
    static QColor hairlineStrong() { return white(0.20); }
    static QColor accent() { return rgb(0.43, 0.62, 1.00); }
    static QColor accentBright() { return rgb(0.62, 0.74, 1.00); }
    static QColor accentDim() { return rgb(0.43, 0.62, 1.00, 0.22); }
    static QColor festival() { return rgb(0.95, 0.66, 0.30); }
    static QColor weekend() { return rgb(0.92, 0.62, 0.52); }
    static QColor term() { return rgb(0.50, 0.70, 0.95); }
    static QColor success() { return rgb(0.38, 0.83, 0.63); }
    static QColor warning() { return rgb(0.95, 0.68, 0.32); }
    static QColor danger() { return rgb(1.00, 0.42, 0.42); }
    // The text of an entry that destroys something.
    static QColor destructive() { return rgb(1.0, 0.27, 0.23); }

    // Two even stops from the top-leading to the bottom-trailing corner of `rect`.
    static QLinearGradient accentGradient(const QRectF &rect);

    static QColor rgb(double red, double green, double blue, double opacity = 1);
    // Standard controls (buttons, sliders, dialogs) drawn dark, for windows that are dark
    // whatever the desktop's theme.
    static QPalette darkPalette();
    static QColor withOpacity(QColor colour, double opacity);
    // Component-wise mix, `progress` 0 giving `from` and 1 giving `to`.
    static QColor mix(const QColor &from, const QColor &to, double progress);
};

} // namespace tavrix
