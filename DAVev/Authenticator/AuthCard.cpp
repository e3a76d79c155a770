#include "DAVev/Authenticator/AuthCard.h"

#include "DAVev/Panel/PanelShape.h"

#include <QPainter>

namespace tavrix {

AuthCard::AuthCard(double radius, QColor fill, QColor stroke, QWidget *parent)
    : QWidget(parent), m_radius(radius), m_fill(std::move(fill)), m_stroke(std::move(stroke))
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void AuthCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    PanelShape::paintSurface(painter, QRectF(rect()), m_radius, m_fill, m_stroke);
}

} // namespace tavrix
