#pragma once

#include "Platform/Capture/ScreenGrabber.h"
#include "Platform/Runtime/Scheduler.h"

#include <QList>

#include <coroutine>
#include <functional>
#include <optional>

namespace tavrix::test {

// Answers every grab with `answer` on the next scheduler turn, or, while `hold` is set, keeps
// the request until the test calls `release`.
class FakeScreenGrabber final : public platform::ScreenGrabber {
public:
    explicit FakeScreenGrabber(platform::Scheduler &scheduler) : m_scheduler(scheduler) {}

    platform::ScreenGrab answer = platform::ScreenGrabError{QStringLiteral("no answer set")};
    // When set, answers each rectangle in place of `answer`.
    std::function<platform::ScreenGrab(const QRect &)> answerFor;
    bool hold = false;
    QList<QRect> requests;

    QCoro::Task<platform::ScreenGrab> grab(QRect rootPixels) override;
    bool isHolding() const { return m_held.has_value(); }
    // The held request gets `answer` on the next scheduler turn.
    void release();

private:
    struct Held {
        FakeScreenGrabber &grabber;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) { grabber.m_held = handle; }
        void await_resume() const noexcept {}
    };

    platform::Scheduler &m_scheduler;
    std::optional<std::coroutine_handle<>> m_held;
};

} // namespace tavrix::test
