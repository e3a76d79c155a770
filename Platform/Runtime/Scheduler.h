#pragma once

#include "Platform/Runtime/TimerHandle.h"

#include <coroutine>
#include <functional>

namespace tavrix::platform {

// The only way the system waits. Everything runs on the main thread: posted and timed
// callbacks are delivered there, in deadline order and, for equal deadlines, in posting order.
class Scheduler {
public:
    using Callback = std::function<void()>;

    virtual ~Scheduler() = default;

    // Runs on the next turn of the main queue. The only call that is safe from any thread.
    virtual TimerHandle post(Callback fn) = 0;
    // Runs once, `seconds` from now (negative counts as zero).
    virtual TimerHandle after(double seconds, Callback fn) = 0;
    // Runs every `seconds` (> 0), first after one interval; deadlines do not drift.
    virtual TimerHandle every(double seconds, Callback fn) = 0;
    // Wall-clock seconds since 1970 (virtual in tests).
    virtual double now() const = 0;

    class SleepAwaitable {
    public:
        SleepAwaitable(Scheduler &scheduler, double seconds) : m_scheduler(scheduler), m_seconds(seconds) {}
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle)
        {
            m_scheduler.after(m_seconds, [handle] { handle.resume(); });
        }
        void await_resume() const noexcept {}

    private:
        Scheduler &m_scheduler;
        double m_seconds;
    };

    // `co_await scheduler.sleep(0.5)` inside a QCoro task.
    SleepAwaitable sleep(double seconds) { return SleepAwaitable(*this, seconds); }
};

} // namespace tavrix::platform
