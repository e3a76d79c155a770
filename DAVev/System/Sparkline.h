#pragma once

#include <QColor>
#include <QPointF>
#include <QRectF>

#include <vector>

class QPainter;

namespace tavrix {

// A small line chart: the oldest value on the left edge, the newest on the right, 0 at the
// bottom and `maxValue` (or more) at the top; the area below the line optionally filled.
class Sparkline {
public:
    Sparkline(std::vector<double> values, double maxValue, QColor color, bool fill);

    // No points for fewer than two values or a `maxValue` that is not positive.
    std::vector<QPointF> points(QSizeF size) const;
    void paint(QPainter &painter, const QRectF &rect) const;

private:
    std::vector<double> m_values;
    double m_maxValue;
    QColor m_color;
    bool m_fill;
};

} // namespace tavrix
