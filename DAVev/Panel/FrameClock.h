#pragma once

#include "Platform/Runtime/TimerHandle.h"

#include <QObject>

#include <functional>
#include <vector>

namespace tavrix::platform {
class Scheduler;
}

namespace tavrix {

// The frames of the animations of one view on a single ticker (60 Hz, the scheduler's clock):
// animations running at once step on the same tick, so what they change is drawn and sent as
// one frame. The ticker runs only while an animation does.
class FrameClock : public QObject {
    Q_OBJECT
public:
    static constexpr double interval = 1.0 / 60.0;

    explicit FrameClock(platform::Scheduler &scheduler, QObject *parent = nullptr);
    ~FrameClock() override;

    platform::Scheduler &scheduler() const { return m_scheduler; }
    // Runs `step` at every tick from the next on, in place of any step `owner` had running,
    // until `stop(owner)`. Steps started earlier run first.
    void start(const void *owner, std::function<void()> step);
    void stop(const void *owner);
    bool isRunning() const { return !m_steps.empty(); }

private:
    struct Step {
        const void *owner;
        std::function<void()> run;
    };

    void tick();

    platform::Scheduler &m_scheduler;
    std::vector<Step> m_steps;
    platform::TimerHandle m_ticker;
};

} // namespace tavrix
