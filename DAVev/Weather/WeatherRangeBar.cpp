#include "DAVev/Weather/WeatherRangeBar.h"

#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelShape.h"
#include "DAVev/Weather/WeatherInk.h"

#include <QPainter>

#include <algorithm>

namespace tavrix {

WeatherRangeBar::WeatherRangeBar(std::int64_t lo, std::int64_t hi, std::int64_t weekLo, std::int64_t weekHi, QWidget *parent)
    : QWidget(parent), m_lo(lo), m_hi(hi), m_weekLo(weekLo), m_weekHi(weekHi)
{
    setFixedHeight(int(height));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

WeatherRangeBar::Placement WeatherRangeBar::place(std::int64_t lo, std::int64_t hi, std::int64_t weekLo, std::int64_t weekHi,
                                                  double trackWidth)
{
    const double low = double(weekLo);
    const double span = std::max(double(weekHi) - low, 1.0);
    const double x = trackWidth * (double(lo) - low) / span;
    const double end = trackWidth * (double(hi) - low) / span;
    const double width = std::max(end - x, minimumWidth);
    return {std::min(std::max(trackWidth - width, 0.0), std::max(x, 0.0)), width};
}

void WeatherRangeBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const double top = (height - thickness) / 2;
    const QRectF track(0, top, width(), thickness);
    painter.fillPath(PanelShape::capsule(track), PanelInk::surfaceHover());
    const Placement bar = place(m_lo, m_hi, m_weekLo, m_weekHi, track.width());
    const QRectF shape(bar.x, top, bar.width, thickness);
    QLinearGradient fill(shape.topLeft(), shape.topRight());
    fill.setColorAt(0, WeatherInk::tempColor(m_lo, m_weekLo, m_weekHi));
    fill.setColorAt(1, WeatherInk::tempColor(m_hi, m_weekLo, m_weekHi));
    painter.fillPath(PanelShape::capsule(shape), fill);
}

} // namespace tavrix
