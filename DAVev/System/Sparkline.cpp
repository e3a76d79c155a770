#include "DAVev/System/Sparkline.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace tavrix {

Sparkline::Sparkline(std::vector<double> values, double maxValue, QColor color, bool fill)
    : m_values(std::move(values)), m_maxValue(maxValue), m_color(color), m_fill(fill)
{
}

std::vector<QPointF> Sparkline::points(QSizeF size) const
{
    const size_t n = m_values.size();
    if (n < 2 || !(m_maxValue > 0))
        return {};
    std::vector<QPointF> points;
    points.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const double value = std::isnan(m_values[i]) ? 0 : std::clamp(m_values[i], 0.0, m_maxValue);
        points.emplace_back(size.width() * double(i) / double(n - 1), size.height() * (1 - value / m_maxValue));
    }
    return points;
}

void Sparkline::paint(QPainter &painter, const QRectF &rect) const
{
    const std::vector<QPointF> found = points(rect.size());
    if (found.size() < 2)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(rect.topLeft());
    QPainterPath line(found.front());
    for (size_t i = 1; i < found.size(); ++i)
        line.lineTo(found[i]);
    if (m_fill) {
        QPainterPath area(QPointF(found.front().x(), rect.height()));
        for (const QPointF &point : found)
            area.lineTo(point);
        area.lineTo(found.back().x(), rect.height());
        area.closeSubpath();
        QColor fill = m_color;
        fill.setAlphaF(0.14f);
        painter.fillPath(area, fill);
    }
    QPen pen(m_color, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    pen.setMiterLimit(10);
    painter.strokePath(line, pen);
    painter.restore();
}

} // namespace tavrix
