#pragma once

#include <QEvent>
#include <QSet>

#include <functional>
#include <memory>

namespace tavrix::platform {

// An installed event monitor; destroying it removes it.
class EventMonitor {
public:
    virtual ~EventMonitor() = default;
};

using EventTypes = QSet<QEvent::Type>;
// Returns true to swallow the event.
using LocalEventHandler = std::function<bool(QEvent &)>;
using GlobalEventHandler = std::function<void(const QEvent &)>;

// Sees this application's input events of the given types once each, before any widget,
// whichever of our windows they go to. Nothing when there is no application object.
std::unique_ptr<EventMonitor> installLocalEventMonitor(const EventTypes &types, LocalEventHandler handler);

// Input events of other applications. The session's input layer registers the source; while
// none is registered no global monitor can be installed.
class GlobalEventSource {
public:
    virtual ~GlobalEventSource() = default;
    virtual std::unique_ptr<EventMonitor> install(const EventTypes &types, GlobalEventHandler handler) = 0;

    static GlobalEventSource *registered();
    static void setRegistered(GlobalEventSource *source);
};

} // namespace tavrix::platform
