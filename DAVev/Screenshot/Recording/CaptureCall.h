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
