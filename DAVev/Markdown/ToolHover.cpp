#include "DAVev/Markdown/ToolHover.h"

#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelShape.h"

#include <QEvent>
#include <QPainter>
#include <QWidget>

namespace tavrix {

ToolHover::ToolHover(QWidget &control, double corner, platform::Scheduler &scheduler)
    : QObject(&control), m_control(control), m_corner(corner), m_fade(scheduler, duration)
{
    control.installEventFilter(this);
    connect(&m_fade, &EasedValue::changed, &control, qOverload<>(&QWidget::update));
}

bool ToolHover::eventFilter(QObject *, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Enter:
        m_fade.setTarget(1);
        break;
    case QEvent::Leave:
    case QEvent::Hide:
        m_fade.setTarget(0);
        break;
    case QEvent::Paint:
        paintBehind();
        break;
    default:
        break;
    }
    return false;
}

// Runs inside the control's paint event, before the control draws itself over it.
void ToolHover::paintBehind()
{
    if (m_fade.value() <= 0)
        return;
    QPainter painter(&m_control);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(PanelShape::continuousRect(QRectF(m_control.rect()), m_corner), PanelInk::white(opacity * m_fade.value()));
}

} // namespace tavrix
