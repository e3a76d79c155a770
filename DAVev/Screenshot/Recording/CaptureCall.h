#pragma once

#include "Platform/Capture/CaptureStream.h"
#include "Platform/Runtime/Scheduler.h"

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>

namespace tavrix {

// One start or stop of a capture stream whose answer, from any thread, is brought to the main
// thread. With a limit, a call that has not answered by then counts as answered, without error,
// so a stream that never reports back cannot hold anything up.
class CaptureCall {
public:
    using Call = std::function<void(platform::CaptureStream::Completion)>;
    using Then = std::function<void(std::optional<platform::MediaError>)>;

    // `then` runs once, on the main thread. `limitSeconds` ≤ 0: no limit.
    static void run(platform::Scheduler &scheduler, const Call &call, double limitSeconds, Then then);

    // A call made now whose answer is awaited later: `co_await CaptureCall::launch(…)`. Nothing
    // need await it; a late answer then goes nowhere. Copies share the answer.
    class Launched {
    public:
        bool await_ready() const noexcept { return m_state->answered; }
        void await_suspend(std::coroutine_handle<> handle) { m_state->waiting = handle; }
        std::optional<platform::MediaError> await_resume() { return m_state->result; }

    private:
        friend class CaptureCall;
        struct State {
            bool answered = false;
            std::optional<platform::MediaError> result;
            std::coroutine_handle<> waiting;
        };
        std::shared_ptr<State> m_state = std::make_shared<State>();
    };
    static Launched launch(platform::Scheduler &scheduler, const Call &call, double limitSeconds);

    // `co_await CaptureCall(scheduler, call, limit)` gives the answer.
    CaptureCall(platform::Scheduler &scheduler, Call call, double limitSeconds)
        : m_scheduler(scheduler), m_call(std::move(call)), m_limit(limitSeconds)
    {
    }
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        run(m_scheduler, m_call, m_limit, [this, handle](std::optional<platform::MediaError> error) {
            m_result = std::move(error);
            handle.resume();
        });
    }
    std::optional<platform::MediaError> await_resume() { return std::move(m_result); }

private:
    platform::Scheduler &m_scheduler;
    Call m_call;
    double m_limit;
    std::optional<platform::MediaError> m_result;
};

} // namespace tavrix
