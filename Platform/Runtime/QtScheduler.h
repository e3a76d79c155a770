#pragma once

#include "Platform/Runtime/Scheduler.h"

#include <QObject>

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

private:
    QObject m_context;
};

} // namespace tavrix::platform
