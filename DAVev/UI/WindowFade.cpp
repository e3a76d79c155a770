#include "DAVev/UI/WindowFade.h"

#include "DAVev/Panel/PanelPop.h"
#include "Platform/Runtime/Scheduler.h"

#include <QWidget>

#include <algorithm>

namespace tavrix {

WindowFade::WindowFade(platform::Scheduler &scheduler) : m_scheduler(scheduler) {}

WindowFade::~WindowFade()
{
    cancel();
}

void WindowFade::cancel()
{
    m_frames.cancel();
    m_end.cancel();
}

void WindowFade::run(QWidget &window, double target, double duration, std::function<void()> done)
{
    cancel();
    const double start = window.windowOpacity();
    const double startedAt = m_scheduler.now();
    m_frames = m_scheduler.every(PanelPop::frameInterval, [this, &window, start, target, duration, startedAt] {
        const double progress = std::min(1.0, (m_scheduler.now() - startedAt) / duration);
        window.setWindowOpacity(start + (target - start) * progress);
    });
    m_end = m_scheduler.after(duration, [this, &window, target, done = std::move(done)] {
        m_frames.cancel();
        window.setWindowOpacity(target);
        if (done)
            done();
    });
}

} // namespace tavrix
