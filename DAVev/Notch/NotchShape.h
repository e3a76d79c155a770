#pragma once

#include <QPainterPath>
#include <QSizeF>

namespace tavrix {

// The notch panel's outline: a top edge the full width along the screen's top, flaring into a
// body `topRadius` narrower on each side whose lower corners have `bottomRadius`. Y downwards.
struct NotchShape {
    double topRadius = 14;
    double bottomRadius = 16;

    // The radii are limited so that a narrow or short outline never crosses itself.
    QPainterPath path(const QSizeF &size) const;
};

} // namespace tavrix
