#pragma once

#include "DAVev/Screenshot/AnnotationObject.h"

#include <QFont>
#include <QImage>
#include <QTextOption>

class QPainter;

namespace tavrix {

// What a drawn annotation needs of its canvas, in y-up canvas points.
struct AnnotationScene {
    QRectF bounds;
    QRectF region;
    // The whole still pixellated, drawn into the bounds; null when it could not be made.
    const QImage *pixelated = nullptr;
};

// Draws annotation records on any painter whose transform maps y-up canvas points: the canvas
// on screen and the exported image go through the same calls. One small drawer per kind.
class AnnotationPainter {
public:
    static void paint(QPainter &painter, const AnnotationObject &object, const AnnotationScene &scene);

    // The one layout of annotation text, shared with the editor so committing never reflows.
    static QFont textFont();
    static QTextOption textOption();
    // The text inside `box` inset by 8; nothing without a box or text.
    static void paintWrappedText(QPainter &painter, const QString &text, const std::optional<QRectF> &box,
                                 const QColor &color);
    // The tinted, outlined area of a callout, without its bubble.
    static void paintCalloutArea(QPainter &painter, const AnnotationObject &callout);
    // The bubble's rounded outline with a chevron tail pointing into `area`.
    static void strokeBubble(QPainter &painter, const QRectF &area, const QRectF &bubble, const QColor &color,
                             double width);
};

} // namespace tavrix
