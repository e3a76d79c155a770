#pragma once

#include "Platform/Recognition/TextRecognizer.h"
#include "Platform/Runtime/Scheduler.h"

#include <QList>

#include <coroutine>
#include <optional>

namespace tavrix::test {

// Answers every recognition on the next scheduler turn with `text`, or throws `error` when it
// is set. While `hold` is set the requests wait until the test calls `release`.
class FakeTextRecognizer final : public platform::TextRecognizer {
public:
    struct Request {
        QImage image;
        QStringList languages;
    };

    explicit FakeTextRecognizer(platform::Scheduler &scheduler) : m_scheduler(scheduler) {}

    QString text;
    std::optional<QString> error;
    bool hold = false;
    QList<Request> requests;

    QCoro::Task<QString> recognize(QImage image, QStringList languages) override;
    int heldCount() const { return int(m_held.size()); }
    // The held requests get their answer on the next scheduler turn.
    void release();

private:
    struct Held {
        FakeTextRecognizer &recognizer;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) { recognizer.m_held << handle; }
        void await_resume() const noexcept {}
    };

    platform::Scheduler &m_scheduler;
    QList<std::coroutine_handle<>> m_held;
};

} // namespace tavrix::test
