#pragma once

#include <QColor>

namespace tavrix {

// How opaque the glass's dark fill must be for its ink to stay readable. The glass was made
// for a blurred backdrop; X11 has none, so white or busy windows behind a card show through
// as they are. The fill is raised from its designed opacity to the least value (in hundredths)
// at which primary ink keeps 4.5:1 and secondary and tertiary ink 3:1 against the glass, over
// a pure white and over a pure black window. Where a compositing manager shows the windows
// behind, the fill is raised further, until their text shows through at no more than
// `showThroughMaximum` (black text on white seen through the glass, and through the lightest
// surface laid on it) and never competes with the panel's own.
class GlassContrast {
public:
    static constexpr double designedFill = 0.3;
    static constexpr double tintOpacity = 0.2;
    static constexpr double primaryMinimum = 4.5;
    static constexpr double secondaryMinimum = 3;
    static constexpr double showThroughMaximum = 1.25;

    // Cached per tint.
    static double fillOpacity(const QColor &tint);
    // The fill over windows that show through; cached per tint.
    static double seeThroughFillOpacity(const QColor &tint);
    // The contrast of black text on white behind the glass at `fill`, seen through `surface` laid on it.
    static double showThrough(const QColor &tint, double fill, const QColor &surface);
    // The glass as it shows over `backdrop`: the fill at `fill`, then the tint.
    static QColor ground(const QColor &tint, double fill, const QColor &backdrop);
    // Whether the panel ink meets the minimums over `ground`.
    static bool readable(const QColor &ground);

    // The contrast ratio of two opaque colours, from their relative luminance (1 to 21).
    static double contrast(const QColor &a, const QColor &b);
    // `top` at its own opacity over the opaque `bottom`, component by component.
    static QColor over(const QColor &top, const QColor &bottom);

private:
    static double computeFillOpacity(const QColor &tint);
    static double computeSeeThroughFillOpacity(const QColor &tint);
};

} // namespace tavrix
