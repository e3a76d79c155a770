#pragma once

#include <QCursor>

namespace tavrix {

// The crosshair of region selection: four round-capped arms around an empty 8-point centre,
// 30 × 30 points with the hot spot at (15, 15), drawn at the screen's ratio.
namespace ReticleCursor {

// Made once per ratio for the process.
const QCursor &cursor(double ratio);
QPixmap picture(double ratio);

} // namespace ReticleCursor

} // namespace tavrix
