#pragma once

#include "Platform/Desktop/Screens.h"
#include "Platform/Desktop/WindowSystem.h"

#include <QPointF>
#include <QRectF>
#include <QTransform>

#include <vector>

class QImage;
class QPainter;
class QTextOption;

namespace tavrix {

// The one place where capture code changes coordinate spaces. Capture geometry works y-up:
// global points have their origin at the primary screen's bottom-left, a canvas has its
// origin at its own bottom-left. Qt's global points and widget points grow downwards, and the
// root window counts device pixels from its top-left.
class CaptureSpace {
public:
    // The primary screen's frame in Qt's global points.
    explicit CaptureSpace(const QRect &primaryFrame);
    // The space of the main screen, else of the first screen.
    static CaptureSpace of(const platform::Screens &screens);

    QPointF globalFromQt(const QPointF &qt) const;
    QRectF globalFromQt(const QRectF &qt) const;
    QRectF qtFromGlobal(const QRectF &global) const;
    // A rectangle of the canvas that covers the screen of Qt frame `screenFrame`, in global points.
    QRectF globalFromCanvas(const QRectF &canvas, const QRect &screenFrame) const;

    // The screen's rectangle on the root: the RandR monitor of the same name, else the frame's
    // origin (Qt keeps the native origin) with the frame's size times the ratio.
    static QRect rootPixels(const platform::Screens::Screen &screen, const std::vector<platform::ScreenArea> &monitors);
    // Root pixels in the y-up points of a screen that covers `screenPixels` at `ratio`.
    static QRectF localFromRoot(const QRect &root, const QRect &screenPixels, double ratio);
    // The inverse: y-up points of a screen `height` points high that covers `screenPixels`, as
    // root pixels (origin rounded, size truncated), kept on that screen.
    static QRect rootFromLocal(const QRectF &local, const QRect &screenPixels, double height, double ratio);

    // Canvas y-up points ↔ widget y-down points, for a canvas `height` points high.
    static QPointF widgetFromCanvas(const QPointF &canvas, double height);
    static QPointF canvasFromWidget(const QPointF &widget, double height);
    static QRectF widgetFromCanvas(const QRectF &canvas, double height);
    // The painter transform under which a widget paints y-up canvas content.
    static QTransform canvasTransform(double height);
    // The painter transform that puts `region`'s bottom-left at an exported image's corner.
    static QTransform exportTransform(const QRectF &region);

    // The still's pixel under a canvas point, halves rounded away from zero, not clamped.
    static QPoint stillPixel(const QPointF &canvas, const QSizeF &canvasSize, const QSizeF &pixelSize);
    // A canvas rectangle as a source rectangle of the still's pixels (rows from the top).
    static QRectF stillSource(const QRectF &canvas, const QSizeF &canvasSize, const QSizeF &pixelSize);

    // Draw upright under the y-up canvas transform: `target` is a y-up rectangle.
    static void drawImage(QPainter &painter, const QRectF &target, const QImage &image, const QRectF &source);
    static void drawText(QPainter &painter, const QRectF &target, int flags, const QString &text);
    static void drawText(QPainter &painter, const QRectF &target, const QString &text, const QTextOption &option);

private:
    double m_primaryBottom;
};

} // namespace tavrix
