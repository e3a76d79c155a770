#include "DAVev/Panel/OffScreenWait.h"

#include "Platform/Runtime/Scheduler.h"

#include <QEvent>
#include <QWindow>

#include <coroutine>
#include <memory>
#include <utility>

namespace tavrix {

namespace {

// Watches a window's expose events until one finds it no longer on the screen.
class UnexposedWatch : public QObject {
public:
    UnexposedWatch(QWindow &window, std::function<void()> gone) : m_window(window), m_gone(std::move(gone)) { window.installEventFilter(this); }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Expose && !m_window.isExposed())
            m_gone();
        return false;
    }

private:
    QWindow &m_window;
    std::function<void()> m_gone;
};

// Resumes once the window is unmapped, or when `bound` seconds have passed without word of it.
class UnmapWait {
public:
    UnmapWait(QWindow &window, platform::Scheduler &scheduler, double bound) : m_window(window), m_scheduler(scheduler), m_bound(bound) {}

    bool await_ready() const { return !m_window.isExposed(); }
    void await_suspend(std::coroutine_handle<> handle)
    {
        auto state = m_state;
        platform::Scheduler &scheduler = m_scheduler;
        const auto resume = [state, &scheduler, handle] {
            if (std::exchange(state->resumed, true))
                return;
            state->bound.cancel();
            scheduler.post([handle] { handle.resume(); });
        };
        m_watch = std::make_unique<UnexposedWatch>(m_window, resume);
        state->bound = scheduler.after(m_bound, resume);
    }
    void await_resume() const {}

private:
    struct State {
        bool resumed = false;
        platform::TimerHandle bound;
    };

    QWindow &m_window;
    platform::Scheduler &m_scheduler;
    double m_bound;
    std::shared_ptr<State> m_state = std::make_shared<State>();
    std::unique_ptr<UnexposedWatch> m_watch;
};

} // namespace

QCoro::Task<void> OffScreenWait::until(QPointer<QWidget> window, platform::Scheduler &scheduler)
{
    QWindow *handle = window ? window->windowHandle() : nullptr;
    if (!handle)
        co_return;
    co_await UnmapWait(*handle, scheduler, unmapBound);
    co_await scheduler.sleep(repaintWait);
}

} // namespace tavrix
