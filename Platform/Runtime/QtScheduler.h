#pragma once

#include "Platform/Runtime/Scheduler.h"

#include <QObject>

#include <cstddef>

namespace tavrix::platform {

// The application's scheduler: Qt timers on the main thread's event loop.
class QtScheduler final : public Scheduler {
public:
    QtScheduler();
    ~QtScheduler() override;

    TimerHandle post(Callback fn) override;
    TimerHandle after(double seconds, Callback fn) override;
    TimerHandle every(double seconds, Callback fn) override;
    double now() const override;
    // Timed callbacks still waiting: each wakes the main thread when it falls due.
    size_t pendingCount() const;

private:
    QObject m_context;
};

} // namespace tavrix::platform
