#pragma once

#include "Platform/Language/Translator.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <memory>

namespace tavrix::platform {
class LanguageDetector;
}

namespace tavrix {

class TranslateModel;

// Starts the model's translations. Each run carries its request token: a new start cancels the
// run in flight, and only the run of the current token writes the result or the failure, so a
// superseded run's late answer never lands under a newer text. Main thread only.
class TranslateRunner {
public:
    TranslateRunner(TranslateModel &model, const platform::LanguageDetector &detector, platform::Translator &translator);
    ~TranslateRunner();

    // Translates the trimmed source text; nothing at all when it is empty.
    void start();
    // Cancels the run in flight, which then writes nothing.
    void stop();
    bool isRunning() const { return m_cancel != nullptr; }

    // The failure's description, with the languages named in the interface language.
    static QString describe(const platform::TranslationOutcome &failure);

private:
    static QCoro::Task<void> run(TranslateRunner *self, QString text, QString sourceId, QString targetId,
                                 std::int64_t token, std::shared_ptr<platform::CancellationToken> cancel);
    void finish(const platform::TranslationOutcome &outcome);

    TranslateModel &m_model;
    const platform::LanguageDetector &m_detector;
    platform::Translator &m_translator;
    std::shared_ptr<platform::CancellationToken> m_cancel;
};

} // namespace tavrix
