#pragma once

#include "Platform/Language/Translator.h"

#include <QList>

#include <coroutine>
#include <memory>

namespace tavrix::test {

// Answers every run at once with `answer` (nothing once cancelled). While `hold` is set the runs
// wait until the test releases each with an outcome of its choice, cancelled or not, so that a
// late answer of a superseded run can be played. Runs still held at the end get nothing.
class FakeTranslator final : public platform::Translator {
public:
    struct Call {
        QString text;
        QString source;
        QString target;
        bool cancelled = false;
    };

    platform::TranslationOutcome answer = platform::Translated{QStringLiteral("translated")};
    bool hold = false;
    QList<platform::KnownPair> known;
    QList<Call> calls;

    ~FakeTranslator() override;

    QCoro::Task<std::optional<platform::TranslationOutcome>> translate(QString text, QString sourceId, QString targetId,
                                                                       platform::CancellationToken &cancel) override;
    QList<platform::KnownPair> knownPairs() const override { return known; }

    int heldCount() const;
    // Resumes the held run of `calls[index]` with `outcome`.
    void release(int index, std::optional<platform::TranslationOutcome> outcome);

private:
    struct Slot {
        int index = 0;
        std::coroutine_handle<> handle;
        std::optional<platform::TranslationOutcome> outcome;
    };
    struct Held {
        std::shared_ptr<Slot> slot;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) { slot->handle = handle; }
        std::optional<platform::TranslationOutcome> await_resume() { return std::move(slot->outcome); }
    };

    QList<std::shared_ptr<Slot>> m_held;
};

} // namespace tavrix::test
