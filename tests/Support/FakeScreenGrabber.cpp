#include "tests/Support/FakeScreenGrabber.h"

namespace tavrix::test {

QCoro::Task<platform::ScreenGrab> FakeScreenGrabber::grab(QRect rootPixels)
{
    requests << rootPixels;
    if (hold)
        co_await Held{*this};
    else
        co_await m_scheduler.sleep(0);
    co_return answer;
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
