#include "DAVev/Screenshot/Loupe.h"

#include "DAVev/Screenshot/CaptureCanvasStyle.h"
#include "DAVev/Screenshot/CaptureSpace.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace tavrix {

namespace {

constexpr double gap = 18;
constexpr double stripHeight = 18;
constexpr double sampled = 31;

QFont infoFont()
{
    return CaptureCanvasStyle::monospace(10, QFont::Normal);
}

} // namespace

Loupe::Reading Loupe::read(const QPointF &mouse, const QSizeF &canvasSize, const QSizeF &pixelSize, const QImage &still)
{
    const QPoint at = CaptureSpace::stillPixel(mouse, canvasSize, pixelSize);
    const QString position = QStringLiteral("%1,%2  ").arg(at.x()).arg(at.y());
    if (still.isNull())
        return {position + QStringLiteral("\u2014"), Qt::black};
    const QColor colour = QColor(still.pixel(std::clamp(at.x(), 0, still.width() - 1),
                                             std::clamp(at.y(), 0, still.height() - 1)))
                              .toRgb();
    return {position + QStringLiteral("R%1 G%2 B%3").arg(colour.red()).arg(colour.green()).arg(colour.blue()), colour};
}

double Loupe::stripWidth(double textWidth)
{
    return std::max(textWidth + 24 + 8, side);
}

QPointF Loupe::origin(const QPointF &mouse, double width, const QRectF &bounds)
{
    const double minX = bounds.x(), maxX = bounds.x() + bounds.width();
    const double minY = bounds.y(), maxY = bounds.y() + bounds.height();
    double x = mouse.x() + gap;
    if (x + width > maxX - 4)
        x = mouse.x() - width - gap;
    double y = mouse.y() + gap;
    if (y + side > maxY - 4)
        y = mouse.y() - side - gap;
    if (y - gap - 6 < minY)
        y = minY + gap + 6;
    x = std::max(x, minX + 4);
    x = std::min(x, maxX - width - 4);
    return {x, y};
}

void Loupe::paint(QPainter &painter, const QPointF &mouse, const QRectF &bounds, const QImage &still)
{
    const Reading reading = read(mouse, bounds.size(), QSizeF(still.size()), still);
    const QFont font = infoFont();
    const QFontMetricsF metrics(font);
    const double width = stripWidth(metrics.horizontalAdvance(reading.text));
    const QPointF at = origin(mouse, width, bounds);
    const QRectF lens(at, QSizeF(side, side));

    QPainterPath rounded;
    rounded.addRoundedRect(lens, 8, 8);
    painter.save();
    painter.setClipPath(rounded);
    painter.fillRect(lens, Qt::black);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    if (!still.isNull()) {
        const QRectF source = CaptureSpace::stillSource(
            QRectF(mouse.x() - sampled / 2, mouse.y() - sampled / 2, sampled, sampled), bounds.size(), QSizeF(still.size()));
        CaptureSpace::drawImage(painter, lens, still, source);
    }
    painter.restore();

    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(CaptureCanvasStyle::accent(), 1));
    painter.drawRect(QRectF(lens.center() - QPointF(2, 2), QSizeF(4, 4)));
    // A dark line outside the white one keeps the edge visible over white as over black.
    QPainterPath edge;
    edge.addRoundedRect(lens.adjusted(-1, -1, 1, 1), 9, 9);
    painter.setPen(QPen(QColor(0, 0, 0, 170), 1));
    painter.drawPath(edge);
    painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.9f), 1));
    painter.drawPath(rounded);

    const QRectF strip(at.x(), at.y() - stripHeight - 4, width, stripHeight);
    QPainterPath stripPath;
    stripPath.addRoundedRect(strip, 5, 5);
    painter.fillPath(stripPath, CaptureCanvasStyle::black(0.78));
    const QRectF swatch(strip.x() + 6, strip.center().y() - 6, 12, 12);
    QPainterPath swatchPath;
    swatchPath.addRoundedRect(swatch, 2, 2);
    painter.fillPath(swatchPath, reading.swatch);
    painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.4f), 1));
    painter.drawPath(swatchPath);
    painter.setFont(font);
    painter.setPen(Qt::white);
    CaptureSpace::drawText(painter, QRectF(swatch.right() + 6, strip.y() + 4, metrics.horizontalAdvance(reading.text) + 1, metrics.height()),
                           Qt::AlignLeft | Qt::AlignBottom, reading.text);
}

} // namespace tavrix
