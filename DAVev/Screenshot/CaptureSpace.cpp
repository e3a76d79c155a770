#include "DAVev/Screenshot/CaptureSpace.h"

#include <QImage>
#include <QPainter>
#include <QTextOption>

#include <cmath>

namespace tavrix {

namespace {

// Draws `paint` into the y-down rectangle (0, 0, size) standing upright on `target`.
template <typename Paint>
void upright(QPainter &painter, const QRectF &target, Paint paint)
{
    painter.save();
    painter.translate(target.x(), target.y() + target.height());
    painter.scale(1, -1);
    paint(QRectF(0, 0, target.width(), target.height()));
    painter.restore();
}

} // namespace

CaptureSpace::CaptureSpace(const QRect &primaryFrame) : m_primaryBottom(primaryFrame.y() + primaryFrame.height()) {}

CaptureSpace CaptureSpace::of(const platform::Screens &screens)
{
    const auto main = screens.mainScreen();
    const QList<platform::Screens::Screen> all = screens.screens();
    return CaptureSpace(main ? main->frame : all.isEmpty() ? QRect() : all.front().frame);
}

QPointF CaptureSpace::globalFromQt(const QPointF &qt) const
{
    return {qt.x(), m_primaryBottom - qt.y()};
}

QRectF CaptureSpace::globalFromQt(const QRectF &qt) const
{
    return {qt.x(), m_primaryBottom - qt.y() - qt.height(), qt.width(), qt.height()};
}

QRectF CaptureSpace::qtFromGlobal(const QRectF &global) const
{
    // The flip is its own inverse.
    return globalFromQt(global);
}

QRectF CaptureSpace::globalFromCanvas(const QRectF &canvas, const QRect &screenFrame) const
{
    const QRectF screen = globalFromQt(QRectF(screenFrame));
    return canvas.translated(screen.x(), screen.y());
}

QRect CaptureSpace::rootPixels(const platform::Screens::Screen &screen, const std::vector<platform::ScreenArea> &monitors)
{
    for (const platform::ScreenArea &monitor : monitors) {
        if (!screen.name.isEmpty() && monitor.name == screen.name)
            return monitor.frame;
    }
    const double ratio = screen.devicePixelRatio;
    return {screen.frame.topLeft(), QSize(int(screen.frame.width() * ratio), int(screen.frame.height() * ratio))};
}

QRectF CaptureSpace::localFromRoot(const QRect &root, const QRect &screenPixels, double ratio)
{
    const double bottom = screenPixels.y() + screenPixels.height();
    return {(root.x() - screenPixels.x()) / ratio, (bottom - (root.y() + root.height())) / ratio, root.width() / ratio,
            root.height() / ratio};
}

QRect CaptureSpace::rootFromLocal(const QRectF &local, const QRect &screenPixels, double height, double ratio)
{
    const QRect root(screenPixels.x() + int(std::lround(local.x() * ratio)),
                     screenPixels.y() + int(std::lround((height - local.y() - local.height()) * ratio)),
                     int(local.width() * ratio), int(local.height() * ratio));
    return root.intersected(screenPixels);
}

QPointF CaptureSpace::widgetFromCanvas(const QPointF &canvas, double height)
{
    return {canvas.x(), height - canvas.y()};
}

QPointF CaptureSpace::canvasFromWidget(const QPointF &widget, double height)
{
    return {widget.x(), height - widget.y()};
}

QRectF CaptureSpace::widgetFromCanvas(const QRectF &canvas, double height)
{
    return {canvas.x(), height - canvas.y() - canvas.height(), canvas.width(), canvas.height()};
}

QTransform CaptureSpace::canvasTransform(double height)
{
    return QTransform(1, 0, 0, -1, 0, height);
}

QTransform CaptureSpace::exportTransform(const QRectF &region)
{
    return QTransform(1, 0, 0, -1, -region.x(), region.y() + region.height());
}

QPoint CaptureSpace::stillPixel(const QPointF &canvas, const QSizeF &canvasSize, const QSizeF &pixelSize)
{
    const double scaleX = pixelSize.width() / std::max(canvasSize.width(), 1.0);
    const double scaleY = pixelSize.height() / std::max(canvasSize.height(), 1.0);
    return {int(std::round(canvas.x() * scaleX)), int(std::round((canvasSize.height() - canvas.y()) * scaleY))};
}

QRectF CaptureSpace::stillSource(const QRectF &canvas, const QSizeF &canvasSize, const QSizeF &pixelSize)
{
    const double scaleX = pixelSize.width() / std::max(canvasSize.width(), 1.0);
    const double scaleY = pixelSize.height() / std::max(canvasSize.height(), 1.0);
    return {canvas.x() * scaleX, (canvasSize.height() - canvas.y() - canvas.height()) * scaleY,
            canvas.width() * scaleX, canvas.height() * scaleY};
}

void CaptureSpace::drawImage(QPainter &painter, const QRectF &target, const QImage &image, const QRectF &source)
{
    upright(painter, target, [&](const QRectF &area) { painter.drawImage(area, image, source); });
}

void CaptureSpace::drawText(QPainter &painter, const QRectF &target, int flags, const QString &text)
{
    upright(painter, target, [&](const QRectF &area) { painter.drawText(area, flags, text); });
}

void CaptureSpace::drawText(QPainter &painter, const QRectF &target, const QString &text, const QTextOption &option)
{
    upright(painter, target, [&](const QRectF &area) { painter.drawText(area, text, option); });
}

} // namespace tavrix
