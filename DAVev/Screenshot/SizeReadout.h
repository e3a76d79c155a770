#pragma once

#include <QRectF>
#include <QSizeF>
#include <QString>

class QPainter;

namespace tavrix {

// The region's size in pixels, shown beside the region while it is being chosen.
class SizeReadout {
public:
    // "W × H", each side truncated to whole pixels.
    static QString text(const QRectF &selection, double pixelScale, double pixelScaleY);
    // The text's bottom-left corner: above the region, or below it when it would not fit.
    static QPointF textOrigin(const QRectF &selection, const QSizeF &textSize, const QRectF &bounds);
    // Paints under the canvas's y-up transform.
    static void paint(QPainter &painter, const QRectF &selection, double pixelScale, double pixelScaleY,
                      const QRectF &bounds);
};

} // namespace tavrix
