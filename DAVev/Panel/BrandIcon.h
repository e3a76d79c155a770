#pragma once

#include <QIcon>
#include <QImage>

namespace tavrix {

// The product monogram "Tv" of the status-bar item.
class BrandIcon {
public:
    struct Strokes {
        double capital;
        double small;
    };

    // (22 × s) by (18 × s) points with s = size / 18, black strokes on transparency, marked
    // as a mask so the tray colours it like a template image.
    static QIcon menuBarTv(double size, double devicePixelRatio = 1);
    static QImage menuBarTvImage(double size, double devicePixelRatio = 1);
    static Strokes strokeWidths(double size);
};

} // namespace tavrix
