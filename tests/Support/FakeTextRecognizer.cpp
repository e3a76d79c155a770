#include "tests/Support/FakeTextRecognizer.h"

namespace tavrix::test {

QCoro::Task<QString> FakeTextRecognizer::recognize(QImage image, QStringList languages)
{
    requests << Request{std::move(image), std::move(languages)};
    if (hold)
        co_await Held{*this};
    else
        co_await m_scheduler.sleep(0);
    if (error)
        throw platform::TextRecognitionError(*error);
    // A copy: QCoro moves from a non-const value named in co_return, and every answer is this text.
    const QString answer = text;
    co_return answer;
}

void FakeTextRecognizer::release()
{
    for (const std::coroutine_handle<> handle : std::exchange(m_held, {}))
        m_scheduler.post([handle] { handle.resume(); });
}

} // namespace tavrix::test
