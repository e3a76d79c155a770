#pragma once

#include "Platform/Recognition/TextRecognizer.h"
#include "Platform/Runtime/SerialQueue.h"
#include "Platform/Runtime/TimerHandle.h"

#include <memory>
#include <optional>

namespace tavrix::platform {

class Scheduler;

// Text recognition with Tesseract. One engine, made for the language set of the first call and
// kept between calls (starting one costs up to a quarter of a second), works on a serial queue
// of its own because the engine is not thread-safe: overlapping calls wait their turn. After a
// quiet spell the engine is let go so that an idle process gives its memory back.
class TesseractTextRecognizer final : public TextRecognizer {
public:
    static constexpr double releaseDelay = 120;

    // `dataPath` is the folder of the *.traineddata files; empty: TESSDATA_PREFIX, else the
    // system's. Synchronous mode reads inline on the caller (tests).
    explicit TesseractTextRecognizer(Scheduler &scheduler, QString dataPath = {},
                                     SerialQueue::Mode mode = SerialQueue::Mode::threaded);
    ~TesseractTextRecognizer() override;

    QCoro::Task<QString> recognize(QImage image, QStringList languages) override;

    // Tesseract's name of a language set, "chi_sim+chi_tra+eng" for {"zh-Hans", "zh-Hant",
    // "en-US"}, in the order given; unknown identifiers are skipped. Nothing when none is known.
    static std::optional<QString> tesseractLanguages(const QStringList &languages);
    // The language set of the engine kept now; empty when none is.
    QString loadedLanguages() const;
    // Blocks until every recognition asked for so far has been read.
    void drain() { m_queue.drain(); }
    // Ends the reading under way between two words and fails it and every later one: a
    // closing application does not wait seconds for a page of text.
    void stop();

private:
    class Engine;
    struct Timing;

    std::shared_ptr<Engine> m_engine;
    SerialQueue m_queue;
    std::shared_ptr<Timing> m_timing;
};

} // namespace tavrix::platform
