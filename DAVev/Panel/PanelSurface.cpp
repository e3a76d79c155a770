#include "DAVev/Panel/PanelSurface.h"

#include "DAVev/Panel/PanelShape.h"

#include <QPainter>

namespace tavrix {

PanelSurface::PanelSurface(QList<QColor> fills, double radius, QWidget *parent)
    : QWidget(parent), m_fills(std::move(fills)), m_radius(radius)
{
}

void PanelSurface::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = PanelShape::continuousRect(rect(), m_radius);
    for (const QColor &fill : m_fills)
        painter.fillPath(shape, fill);
}

} // namespace tavrix
