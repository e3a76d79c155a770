#include "tests/Support/FakeScreenGrabber.h"

namespace tavrix::test {

QCoro::Task<platform::ScreenGrab> FakeScreenGrabber::grab(QRect rootPixels)
{
    requests << rootPixels;
    if (hold)
        co_await Held{*this};
    else
        co_await m_scheduler.sleep(0);
    // A copy: this compiler moves from a member named in co_return, which left later grabs empty.
    const platform::ScreenGrab copy = answerFor ? answerFor(rootPixels) : answer;
    co_return copy;
}

void FakeScreenGrabber::release()
{
    if (!m_held)
        return;
    const std::coroutine_handle<> handle = *m_held;
    m_held.reset();
    m_scheduler.post([handle] { handle.resume(); });
}

} // namespace tavrix::test
