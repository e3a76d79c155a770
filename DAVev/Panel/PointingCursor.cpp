#include "DAVev/Panel/PointingCursor.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>

namespace tavrix {

PointingCursor::PointingCursor(QWidget &widget) : QObject(&widget)
{
    widget.installEventFilter(this);
}

PointingCursor::~PointingCursor()
{
    pop();
}

bool PointingCursor::eventFilter(QObject *, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Enter:
        push();
        break;
    case QEvent::Leave:
    case QEvent::Hide:
        pop();
        break;
    default:
        break;
    }
    return false;
}

void PointingCursor::push()
{
    if (m_pushed)
        return;
    QGuiApplication::setOverrideCursor(Qt::PointingHandCursor);
    m_pushed = true;
}

void PointingCursor::pop()
{
    if (!m_pushed)
        return;
    QGuiApplication::restoreOverrideCursor();
    m_pushed = false;
}

} // namespace tavrix
