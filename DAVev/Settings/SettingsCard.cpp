#include "DAVev/Settings/SettingsCard.h"

#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelShape.h"

#include <QPainter>
#include <QVBoxLayout>

namespace tavrix {

SettingsCard::SettingsCard(double radius, int spacing, QWidget *parent) : QWidget(parent), m_radius(radius), m_content(new QVBoxLayout(this))
{
    m_content->setContentsMargins(14, 14, 14, 14);
    m_content->setSpacing(spacing);
}

void SettingsCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(PanelShape::continuousRect(rect(), m_radius), PanelInk::white(0.04));
}

} // namespace tavrix
