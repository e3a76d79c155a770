// Built into libtavrix-tesseract.so, never into the application (see TesseractEngine.h).
#include "Platform/Recognition/TesseractEngine.h"

#include <QFile>
#include <QFileInfo>

#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

#include <malloc.h>

#include <memory>

namespace tavrix::platform {

namespace {

class Engine final : public TesseractEngine {
public:
    explicit Engine(QString dataPath) : m_dataPath(std::move(dataPath)) {}

    Outcome read(const QImage &image, const QString &languages, const std::atomic<bool> &stop) override
    {
        if (const std::optional<QString> failure = load(languages))
            return {{}, failure};
        return lines(image, stop);
    }

    void release() override
    {
        if (!m_api)
            return;
        m_api.reset();
        m_languages.clear();
        // The dictionaries stay cached for the next engine unless dropped here.
        tesseract::TessBaseAPI::ClearPersistentCache();
        // The engine's model arrays are freed in many small blocks; hand the pages back now.
        malloc_trim(0);
    }

private:
    std::optional<QString> load(const QString &languages)
    {
        if (m_api && m_languages == languages)
            return std::nullopt;
        release();
        if (const std::optional<QString> missing = missingData(languages))
            return missing;
        auto api = std::make_unique<tesseract::TessBaseAPI>();
        const QByteArray path = QFile::encodeName(m_dataPath);
        if (api->Init(path.constData(), languages.toUtf8().constData(), tesseract::OEM_LSTM_ONLY) != 0)
            return QStringLiteral("Text recognition could not load its language data (%1) from %2.")
                .arg(languages, m_dataPath);
        // Chinese lines would otherwise lose the spaces between their words' boxes.
        api->SetVariable("preserve_interword_spaces", "1");
        m_api = std::move(api);
        m_languages = languages;
        return std::nullopt;
    }

    std::optional<QString> missingData(const QString &languages) const
    {
        QStringList packages;
        for (const QString &code : languages.split(QLatin1Char('+')))
            if (!QFileInfo::exists(m_dataPath + QLatin1Char('/') + code + QStringLiteral(".traineddata")))
                packages << QStringLiteral("tesseract-ocr-") + QString(code).replace(QLatin1Char('_'), QLatin1Char('-'));
        if (packages.isEmpty())
            return std::nullopt;
        return QStringLiteral("Text recognition is missing language data. Install %1 and try again.")
            .arg(packages.join(QLatin1Char(' ')));
    }

    Outcome lines(const QImage &image, const std::atomic<bool> &stop)
    {
        const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
        m_api->SetImage(rgb.constBits(), rgb.width(), rgb.height(), 3, int(rgb.bytesPerLine()));
        tesseract::ETEXT_DESC monitor;
        monitor.cancel = [](void *flag, int) { return static_cast<const std::atomic<bool> *>(flag)->load(); };
        monitor.cancel_this = const_cast<std::atomic<bool> *>(&stop);
        QStringList found;
        if (m_api->Recognize(&monitor) == 0) {
            const std::unique_ptr<tesseract::ResultIterator> line(m_api->GetIterator());
            if (line && !line->Empty(tesseract::RIL_TEXTLINE)) {
                do {
                    const std::unique_ptr<char[]> utf8(line->GetUTF8Text(tesseract::RIL_TEXTLINE));
                    QString text = QString::fromUtf8(utf8.get());
                    // The last line of a paragraph carries a second line feed.
                    while (text.endsWith(QLatin1Char('\n')))
                        text.chop(1);
                    if (!text.isEmpty())
                        found << text;
                } while (line->Next(tesseract::RIL_TEXTLINE));
            }
        }
        m_api->Clear();
        return {found.join(QLatin1Char('\n')), std::nullopt};
    }

    QString m_dataPath;
    std::unique_ptr<tesseract::TessBaseAPI> m_api;
    QString m_languages;
};

} // namespace

} // namespace tavrix::platform

extern "C" __attribute__((visibility("default"))) tavrix::platform::TesseractEngine *tavrix_make_tesseract_engine(const QString &dataPath)
{
    return new tavrix::platform::Engine(dataPath);
}
