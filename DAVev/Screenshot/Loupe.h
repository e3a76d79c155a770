#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <optional>

class QPainter;

namespace tavrix {

// The magnifier that follows the pointer while a region is chosen: 31 points of the still at
// 124, with the pixel position and colour under the pointer.
class Loupe {
public:
    static constexpr double side = 124;

    struct Reading {
        QString text;
        QColor swatch;
    };

    // "812,340  R255 G128 B0": the printed position unclamped, the sampled one clamped to the
    // still; "—" and a black swatch without a still to sample.
    static Reading read(const QPointF &mouse, const QSizeF &canvasSize, const QSizeF &pixelSize, const QImage &still);
    static double stripWidth(double textWidth);
    // The magnifier's bottom-left corner for the pointer at `mouse` and a strip `width` wide.
    static QPointF origin(const QPointF &mouse, double width, const QRectF &bounds);
    // Paints under the canvas's y-up transform.
    static void paint(QPainter &painter, const QPointF &mouse, const QRectF &bounds, const QImage &still);
};

} // namespace tavrix
