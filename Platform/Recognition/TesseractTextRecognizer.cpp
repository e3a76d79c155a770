#include "Platform/Recognition/TesseractTextRecognizer.h"

#include "Platform/Recognition/TesseractEngine.h"
#include "Platform/Runtime/Scheduler.h"
#include "Platform/Runtime/ToolModule.h"

#include <mutex>

namespace tavrix::platform {

namespace {

const QString systemDataPath = QStringLiteral("/usr/share/tesseract-ocr/5/tessdata");

using Outcome = TesseractEngine::Outcome;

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

// The engine, loaded from its module by the first reading, and the language set it was started
// for. Lives on the queue's thread; only the name of the loaded set is read from the main thread.
// The module stays loaded once it is (ToolModule): Tesseract's OpenMP threads may outlive a release.
class TesseractTextRecognizer::Engine {
public:
    explicit Engine(QString dataPath) : m_dataPath(std::move(dataPath)) {}

    Outcome read(const QImage &image, const QString &languages)
    {
        if (image.isNull() || image.width() < 1 || image.height() < 1)
            return {{}, QStringLiteral("There is no picture to read text from.")};
        if (m_stop)
            return stopped();
        if (const std::optional<QString> failure = open())
            return {{}, failure};
        Outcome outcome = m_engine->read(image, languages, m_stop);
        if (m_stop)
            return stopped();
        setLoaded(outcome.error ? QString() : languages);
        return outcome;
    }

    void release()
    {
        if (!m_engine)
            return;
        m_engine->release();
        setLoaded({});
    }

    void stop() { m_stop = true; }

    QString loaded() const
    {
        std::lock_guard lock(m_mutex);
        return m_loaded;
    }

private:
    static Outcome stopped() { return {{}, QStringLiteral("Text recognition was stopped: Tavrix is closing.")}; }

    std::optional<QString> open()
    {
        if (m_engine)
            return std::nullopt;
        const auto make = ToolModule::resolve(tesseractModuleFile, makeTesseractEngineSymbol);
        if (const auto *reason = std::get_if<QString>(&make))
            return QStringLiteral("Text recognition could not load its engine (%1). Reinstall Tavrix and try again.").arg(*reason);
        m_engine.reset(reinterpret_cast<MakeTesseractEngine>(std::get<ToolModule::Symbol>(make))(m_dataPath));
        return std::nullopt;
    }

    void setLoaded(const QString &languages)
    {
        std::lock_guard lock(m_mutex);
        m_loaded = languages;
    }

    QString m_dataPath;
    std::unique_ptr<TesseractEngine> m_engine;
    std::atomic<bool> m_stop = false;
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
    stop();
}

void TesseractTextRecognizer::stop()
{
    m_engine->stop();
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
