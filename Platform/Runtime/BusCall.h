#pragma once

#include <QCoro/QCoroTask>
#include <QDBusConnection>
#include <QDBusMessage>

namespace tavrix::platform {

class Scheduler;

// A D-Bus call that waits at most `limit` seconds of the scheduler's time for its reply.
struct BusCall {
    struct Outcome {
        bool timedOut = false;
        // The reply or error reply; an invalid message after a time-out.
        QDBusMessage reply;

        bool answered() const { return !timedOut && reply.type() == QDBusMessage::ReplyMessage; }
    };

    static QCoro::Task<Outcome> call(QDBusConnection bus, QDBusMessage message, Scheduler &scheduler, double limit);
};

} // namespace tavrix::platform
