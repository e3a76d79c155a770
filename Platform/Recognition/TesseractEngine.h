#pragma once

#include <QImage>
#include <QString>

#include <atomic>
#include <optional>

namespace tavrix::platform {

// Reads text with Tesseract. It is built as a module of its own (libtavrix-tesseract.so) that
// the first recognition loads: Tesseract and the libraries it pulls in (some 6 MB resident)
// stay out of a process that never reads text. Not thread-safe: one thread at a time.
class TesseractEngine {
public:
    struct Outcome {
        QString text;
        std::optional<QString> error;
    };

    virtual ~TesseractEngine() = default;

    // Reads a non-empty `image` with an engine for `languages` ("chi_sim+eng"), started when
    // none is kept for that set. Once `stop` is set it gives up at the next word and hands
    // back no text.
    virtual Outcome read(const QImage &image, const QString &languages, const std::atomic<bool> &stop) = 0;
    // Lets the engine and its cached dictionaries go.
    virtual void release() = 0;
};

// The module's entry point: an engine reading the *.traineddata files of `dataPath`.
using MakeTesseractEngine = TesseractEngine *(*)(const QString &dataPath);
inline constexpr char tesseractModuleFile[] = "libtavrix-tesseract.so";
inline constexpr char makeTesseractEngineSymbol[] = "tavrix_make_tesseract_engine";

} // namespace tavrix::platform
