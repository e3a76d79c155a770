#pragma once

#include "DAVev/Screenshot/VideoEditor/VideoAnnotation.h"

#include <QFont>
#include <QImage>
#include <QRect>
#include <QSizeF>

#include <optional>
#include <vector>

class QPainter;

namespace tavrix {

// Draws video annotations for the canvas, the export overlay and the mosaic preview. Every size
// follows the target's height (points on screen, pixels in the export), so the export is the
// canvas scaled to the video, except where a minimum applies.
class VideoAnnotationRenderer {
public:
    static double lineWidth(StrokeThickness thickness, double height);
    static double fontSize(StrokeThickness thickness, double height);
    static double arrowHeadLength(double lineWidth);
    static QFont font(StrokeThickness thickness, double height);

    // Draws every annotation in list order onto a painter whose origin is the target's
    // top-left corner, y down, in the unit of `size`. Mosaics draw nothing.
    static void paint(QPainter &painter, const std::vector<VideoAnnotation> &annotations, QSizeF size);
    // The annotations on a transparent premultiplied image of round(W) × round(H) pixels,
    // drawn at the unrounded size; none below 1 pixel either way.
    static std::optional<QImage> overlayImage(const std::vector<VideoAnnotation> &annotations, QSizeF pixelSize);
    // Text is measured with its drawing font at `size`; every other kind is its `bbox`.
    static QRectF normalizedBBox(const VideoAnnotation &annotation, QSizeF size);

    // The whole still in mosaic cells.
    static QImage pixelated(const QImage &still);
    // The mosaic's area on a frame of `pixelSize`, clipped to the frame and widened to whole
    // pixels; empty when it is at most one pixel wide or high.
    static QRect mosaicArea(const VideoAnnotation &mosaic, QSize pixelSize);
    // `frame` with the mosaic's area pixellated on the frame-wide cell grid.
    static QImage pixelate(const VideoAnnotation &mosaic, const QImage &frame);

private:
    static void draw(QPainter &painter, const VideoAnnotation &annotation, QSizeF size);
};

} // namespace tavrix
