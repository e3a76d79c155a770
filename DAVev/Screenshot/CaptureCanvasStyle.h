#pragma once

#include <QColor>
#include <QFont>
#include <QPen>

namespace tavrix {

// Fonts and colours of the capture canvas.
namespace CaptureCanvasStyle {

// The theme's monospace face; Qt 6.4 cannot switch Inter to tabular figures.
QFont monospace(double pixelSize, QFont::Weight weight);
QFont countdown();
QColor accent();
QColor black(double opacity);
// The accent in dashes of 4 on, 3 off.
QPen dashed(double width);

} // namespace CaptureCanvasStyle

} // namespace tavrix
