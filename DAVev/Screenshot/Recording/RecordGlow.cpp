#include "DAVev/Screenshot/Recording/RecordGlow.h"

#include <QPainter>
#include <QRadialGradient>

namespace tavrix::RecordGlow {

void paint(QPainter &painter, const QRectF &shape, double radius, const QColor &colour)
{
    if (radius <= 0 || colour.alphaF() <= 0 || shape.isEmpty())
        return;
    const double inner = shape.height() / 2;
    const double outer = inner + radius;
    QRadialGradient gradient(QPointF(0, 0), outer);
    QColor clear = colour;
    clear.setAlphaF(0);
    gradient.setColorAt(0, colour);
    gradient.setColorAt(inner / outer, colour);
    gradient.setColorAt(1, clear);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.translate(shape.center());
    // Stretched sideways so that the fade starts at the shape's ends as well as its sides.
    painter.scale((shape.width() / 2 + radius) / outer, 1);
    painter.setBrush(gradient);
    painter.drawEllipse(QPointF(0, 0), outer, outer);
    painter.restore();
}

} // namespace tavrix::RecordGlow
