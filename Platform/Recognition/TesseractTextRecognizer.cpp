#include "Platform/Recognition/TesseractTextRecognizer.h"

#include "Platform/Runtime/Scheduler.h"

#include <QFile>
#include <QFileInfo>

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <malloc.h>

#include <mutex>

namespace tavrix::platform {

namespace {

const QString systemDataPath = QStringLiteral("/usr/share/tesseract-ocr/5/tessdata");

struct Outcome {
    QString text;
    std::optional<QString> error;
};

QString tesseractCode(const QString &identifier)
{
    if (identifier == QLatin1String("zh-Hans"))
        return QStringLiteral("chi_sim");
    if (identifier == QLatin1String("zh-Hant"))
        return QStringLiteral("chi_tra");
    if (identifier == QLatin1String("en-US"))
        return QStringLiteral("eng");
    return {};
}

QString dataPathOr(const QString &given)
{
    if (!given.isEmpty())
        return given;
    const QString fromEnvironment = qEnvironmentVariable("TESSDATA_PREFIX");
    return fromEnvironment.isEmpty() ? systemDataPath : fromEnvironment;
}

} // namespace

// The engine and the language set it was started for. Lives on the queue's thread; only the
// name of the loaded set is read from the main thread.
class TesseractTextRecognizer::Engine {
public:
    explicit Engine(QString dataPath) : m_dataPath(std::move(dataPath)) {}

    Outcome read(const QImage &image, const QString &languages)
    {
        if (image.isNull() || image.width() < 1 || image.height() < 1)
            return {{}, QStringLiteral("There is no picture to read text from.")};
        if (const std::optional<QString> failure = load(languages))
            return {{}, failure};
        return {lines(image), std::nullopt};
    }

    void release()
    {
        if (!m_api)
            return;
        m_api.reset();
        // The dictionaries stay cached for the next engine unless dropped here.
        tesseract::TessBaseAPI::ClearPersistentCache();
        setLoaded({});
        // The engine's model arrays are freed in many small blocks; hand the pages back now.
        malloc_trim(0);
    }

    QString loaded() const
    {
        std::lock_guard lock(m_mutex);
        return m_loaded;
    }

private:
    std::optional<QString> load(const QString &languages)
    {
        if (m_api && loaded() == languages)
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
        setLoaded(languages);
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

    QString lines(const QImage &image)
    {
        const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
        m_api->SetImage(rgb.constBits(), rgb.width(), rgb.height(), 3, int(rgb.bytesPerLine()));
        QStringList found;
        if (m_api->Recognize(nullptr) == 0) {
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
        return found.join(QLatin1Char('\n'));
    }

    void setLoaded(const QString &languages)
    {
        std::lock_guard lock(m_mutex);
        m_loaded = languages;
    }

    QString m_dataPath;
    std::unique_ptr<tesseract::TessBaseAPI> m_api;
    mutable std::mutex m_mutex;
    QString m_loaded;
};

// The quiet-spell timer, on the main thread. Recognitions that resume after the recogniser is
// gone find it expired and arm nothing.
struct TesseractTextRecognizer::Timing {
    Scheduler &scheduler;
    SerialQueue &queue;
    std::shared_ptr<Engine> engine;
    int running = 0;
    TimerHandle release;

    void began()
    {
        ++running;
        release.cancel();
    }

    void ended()
    {
        if (--running > 0)
            return;
        release = scheduler.after(releaseDelay, [&queue = queue, engine = engine] {
            queue.async([engine] { engine->release(); });
        });
    }
};

TesseractTextRecognizer::TesseractTextRecognizer(Scheduler &scheduler, QString dataPath, SerialQueue::Mode mode)
    : m_engine(std::make_shared<Engine>(dataPathOr(dataPath)))
    , m_queue(QStringLiteral("me.melnor.tavrix.ocr"), scheduler, mode)
    , m_timing(std::make_shared<Timing>(Timing{scheduler, m_queue, m_engine, 0, {}}))
{
}

TesseractTextRecognizer::~TesseractTextRecognizer()
{
    m_timing->release.cancel();
}

std::optional<QString> TesseractTextRecognizer::tesseractLanguages(const QStringList &languages)
{
    QStringList codes;
    for (const QString &identifier : languages) {
        const QString code = tesseractCode(identifier);
        if (!code.isEmpty() && !codes.contains(code))
            codes << code;
    }
    if (codes.isEmpty())
        return std::nullopt;
    return codes.join(QLatin1Char('+'));
}

QString TesseractTextRecognizer::loadedLanguages() const
{
    return m_engine->loaded();
}

QCoro::Task<QString> TesseractTextRecognizer::recognize(QImage image, QStringList languages)
{
    const std::optional<QString> set = tesseractLanguages(languages);
    if (!set)
        throw TextRecognitionError(QStringLiteral("Text recognition knows none of the languages asked for (%1).")
                                       .arg(languages.join(QStringLiteral(", "))));
    const std::weak_ptr<Timing> timing = m_timing;
    m_timing->began();
    // A named job: GCC 12 mishandles the lifetime of temporaries inside a co_await expression.
    std::function<Outcome()> job = [engine = m_engine, image = std::move(image), set = *set] {
        try {
            return engine->read(image, set);
        } catch (const std::exception &error) {
            return Outcome{{}, QStringLiteral("Text recognition failed: %1").arg(QString::fromUtf8(error.what()))};
        }
    };
    auto result = m_queue.result<Outcome>(std::move(job));
    const Outcome outcome = co_await result;
    if (const std::shared_ptr<Timing> live = timing.lock())
        live->ended();
    if (outcome.error)
        throw TextRecognitionError(*outcome.error);
    co_return outcome.text;
}

} // namespace tavrix::platform
