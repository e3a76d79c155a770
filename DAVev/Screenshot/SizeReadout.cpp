#include "DAVev/Screenshot/SizeReadout.h"

#include "DAVev/Screenshot/CaptureCanvasStyle.h"
#include "DAVev/Screenshot/CaptureSpace.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace tavrix {

QString SizeReadout::text(const QRectF &selection, double pixelScale, double pixelScaleY)
{
    return QStringLiteral("%1 \u00D7 %2").arg(qint64(selection.width() * pixelScale)).arg(qint64(selection.height() * pixelScaleY));
}

QPointF SizeReadout::textOrigin(const QRectF &selection, const QSizeF &textSize, const QRectF &bounds)
{
    double y = selection.y() + selection.height() + 6;
    if (y + textSize.height() + 6 > bounds.y() + bounds.height())
        y = selection.y() - textSize.height() - 10;
    return {selection.x(), y};
}

void SizeReadout::paint(QPainter &painter, const QRectF &selection, double pixelScale, double pixelScaleY,
                        const QRectF &bounds)
{
    const QString label = text(selection, pixelScale, pixelScaleY);
    const QFont font = CaptureCanvasStyle::monospace(12, QFont::Medium);
    const QFontMetricsF metrics(font);
    const QSizeF size(metrics.horizontalAdvance(label), metrics.height());
    const QPointF at = textOrigin(selection, size, bounds);
    QPainterPath box;
    box.addRoundedRect(QRectF(at.x(), at.y(), size.width() + 12, size.height() + 6), 4, 4);
    painter.fillPath(box, CaptureCanvasStyle::black(0.7));
    painter.setFont(font);
    painter.setPen(Qt::white);
    CaptureSpace::drawText(painter, QRectF(at.x() + 6, at.y() + 3, size.width(), size.height()),
                           Qt::AlignLeft | Qt::AlignVCenter, label);
}

} // namespace tavrix
