#include "Platform/Desktop/EventMonitor.h"

#include <QCoreApplication>
#include <QObject>

namespace tavrix::platform {

namespace {

// Input events reach the window object first and are then passed on to widgets (and up to
// their parents); filtering at the window sees each event exactly once.
class ApplicationEventFilter final : public QObject, public EventMonitor {
public:
    ApplicationEventFilter(EventTypes types, LocalEventHandler handler)
        : m_types(std::move(types)), m_handler(std::move(handler))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!watched->isWindowType() || !m_types.contains(event->type()))
            return false;
        // The handler may remove this monitor; it must not run from a destroyed member.
        const LocalEventHandler handler = m_handler;
        return handler(*event);
    }

private:
    EventTypes m_types;
    LocalEventHandler m_handler;
};

GlobalEventSource *registeredSource = nullptr;

} // namespace

std::unique_ptr<EventMonitor> installLocalEventMonitor(const EventTypes &types, LocalEventHandler handler)
{
    if (!QCoreApplication::instance() || !handler)
        return nullptr;
    return std::make_unique<ApplicationEventFilter>(types, std::move(handler));
}

GlobalEventSource *GlobalEventSource::registered()
{
    return registeredSource;
}

void GlobalEventSource::setRegistered(GlobalEventSource *source)
{
    registeredSource = source;
}

} // namespace tavrix::platform
