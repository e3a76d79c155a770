#pragma once

#include "Platform/Runtime/TimerHandle.h"

#include <functional>

class QWidget;

namespace tavrix::platform {
class Scheduler;
}

namespace tavrix {

// Moves a window's opacity to a target over a span of virtual time, one frame at a time; a new
// fade replaces the one under way, whose completion then never runs.
class WindowFade {
public:
    explicit WindowFade(platform::Scheduler &scheduler);
    ~WindowFade();
    WindowFade(const WindowFade &) = delete;
    WindowFade &operator=(const WindowFade &) = delete;

    // `done` runs on the main queue once the window stands at `target`.
    void run(QWidget &window, double target, double duration, std::function<void()> done = {});
    void cancel();

private:
    platform::Scheduler &m_scheduler;
    platform::TimerHandle m_frames;
    platform::TimerHandle m_end;
};

} // namespace tavrix
