#include "DAVev/Panel/PanelSpinner.h"

#include "DAVev/Panel/PanelInk.h"
#include "Platform/Runtime/Scheduler.h"

#include <QPainter>

#include <cmath>

namespace tavrix {

PanelSpinner::PanelSpinner(double diameter, QColor colour, platform::Scheduler &scheduler, QWidget *parent)
    : QWidget(parent), m_diameter(diameter), m_colour(colour), m_scheduler(scheduler)
{
    const int side = int(std::ceil(diameter));
    setFixedSize(side, side);
}

PanelSpinner::~PanelSpinner()
{
    m_ticker.cancel();
}

void PanelSpinner::showEvent(QShowEvent *)
{
    m_ticker.cancel();
    m_ticker = m_scheduler.every(stepInterval, [this] {
        m_step = (m_step + 1) % spokes;
        update();
    });
}

void PanelSpinner::hideEvent(QHideEvent *)
{
    m_ticker.cancel();
}

void PanelSpinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double radius = m_diameter / 2;
    painter.translate(radius, radius);
    QPen pen;
    pen.setWidthF(std::max(1.5, m_diameter / 10));
    pen.setCapStyle(Qt::RoundCap);
    for (int i = 0; i < spokes; ++i) {
        // The spoke at the current step is brightest; the others fade behind it.
        const int behind = (m_step - i + spokes) % spokes;
        pen.setColor(PanelInk::withOpacity(m_colour, m_colour.alphaF() * (1 - 0.75 * behind / double(spokes - 1))));
        painter.setPen(pen);
        painter.drawLine(QPointF(0, -radius * 0.45), QPointF(0, -radius * 0.9));
        painter.rotate(360.0 / spokes);
    }
}

} // namespace tavrix
