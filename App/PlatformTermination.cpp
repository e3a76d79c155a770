#include "App/PlatformTermination.h"

#include <QEvent>

namespace tavrix {

PlatformTermination::PlatformTermination(QObject &application, std::function<void()> terminate)
    : m_application(application), m_terminate(std::move(terminate))
{
    application.installEventFilter(this);
}

bool PlatformTermination::eventFilter(QObject *watched, QEvent *event)
{
    // Our own ending calls exit(), which sends no such event.
    if (watched != &m_application || event->type() != QEvent::Quit || !event->spontaneous())
        return false;
    m_terminate();
    return true;
}

} // namespace tavrix
