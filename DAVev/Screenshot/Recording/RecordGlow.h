#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

namespace tavrix::RecordGlow {

// A soft glow around `shape` that fades out `radius` beyond its edge: a radial gradient
// stretched to the shape, cheap enough to repaint at the rate sound levels arrive.
void paint(QPainter &painter, const QRectF &shape, double radius, const QColor &colour);

} // namespace tavrix::RecordGlow
