#include "Platform/Language/ApertiumTranslator.h"

#include "Platform/Runtime/Scheduler.h"

#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>

#include <coroutine>
#include <memory>

namespace tavrix::platform {

namespace {

using Done = std::function<void(std::optional<TranslationOutcome>)>;

QString languageCode(const QString &identifier)
{
    return identifier.section(QLatin1Char('-'), 0, 0);
}

bool modeInstalled(const ApertiumTranslator::Locations &where, const ApertiumTranslator::Pair &pair)
{
    return QFileInfo::exists(where.dataDir + QStringLiteral("/modes/") + pair.mode + QStringLiteral(".mode"));
}

// SIGTERM, SIGKILL after the grace period; the process object goes once the child is reaped.
void stop(QProcess *process, Scheduler &scheduler)
{
    QObject::disconnect(process, nullptr, nullptr, nullptr);
    if (process->state() == QProcess::NotRunning) {
        process->deleteLater();
        return;
    }
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    process->terminate();
    scheduler.after(ApertiumTranslator::killGraceSeconds, [guard = QPointer(process)] {
        if (guard && guard->state() != QProcess::NotRunning)
            guard->kill();
    });
}

// One engine process from start to its single outcome; cancellation and the time-out stop it.
class Run : public std::enable_shared_from_this<Run> {
public:
    Run(Scheduler &scheduler, CancellationToken &cancel) : m_scheduler(scheduler), m_cancel(cancel) {}

    void start(const QString &program, const QStringList &arguments, const QByteArray &input, Done done)
    {
        m_done = std::move(done);
        m_process = new QProcess;
        const std::weak_ptr<Run> weak = weak_from_this();
        QObject::connect(m_process, &QProcess::readyReadStandardOutput, m_process, [weak] {
            if (auto self = weak.lock())
                self->readOutput();
        });
        QObject::connect(m_process, &QProcess::finished, m_process, [weak](int code, QProcess::ExitStatus status) {
            if (auto self = weak.lock())
                self->exited(code, status);
        });
        QObject::connect(m_process, &QProcess::errorOccurred, m_process, [weak](QProcess::ProcessError error) {
            if (auto self = weak.lock(); self && error == QProcess::FailedToStart)
                self->end(EngineFailed{EngineFailed::Reason::engine, self->m_process->errorString()});
        });
        m_cancelId = m_cancel.onCancel([weak] {
            if (auto self = weak.lock())
                self->end(std::nullopt);
        });
        m_timeout = m_scheduler.after(ApertiumTranslator::timeoutSeconds, [weak] {
            if (auto self = weak.lock())
                self->end(EngineFailed{EngineFailed::Reason::timedOut, {}});
        });
        if (!m_done)
            return; // cancelled already
        m_process->start(program, arguments, QIODevice::ReadWrite | QIODevice::Unbuffered);
        if (m_process && m_process->state() != QProcess::NotRunning) {
            m_process->write(input);
            m_process->closeWriteChannel();
        }
    }

private:
    void readOutput()
    {
        m_output += m_process->readAllStandardOutput();
        if (m_output.size() > ApertiumTranslator::maxOutputBytes)
            end(EngineFailed{EngineFailed::Reason::engine, QStringLiteral("the translation is larger than 4 MiB")});
    }

    void exited(int code, QProcess::ExitStatus status)
    {
        readOutput();
        if (!m_done)
            return;
        if (status == QProcess::NormalExit && code == 0) {
            end(Translated{QString::fromUtf8(m_output)});
            return;
        }
        QString line = QString::fromUtf8(m_process->readAllStandardError()).section(QLatin1Char('\n'), 0, 0).trimmed();
        if (line.isEmpty())
            line = status == QProcess::NormalExit ? QStringLiteral("apertium ended with code %1").arg(code)
                                                  : QStringLiteral("apertium stopped unexpectedly");
        end(EngineFailed{EngineFailed::Reason::engine, line});
    }

    void end(std::optional<TranslationOutcome> outcome)
    {
        if (!m_done)
            return;
        Done done = std::move(m_done);
        m_done = nullptr;
        m_timeout.cancel();
        m_cancel.removeCallback(m_cancelId);
        if (m_process) {
            stop(m_process, m_scheduler);
            m_process = nullptr;
        }
        done(std::move(outcome));
    }

    Scheduler &m_scheduler;
    CancellationToken &m_cancel;
    Done m_done;
    QProcess *m_process = nullptr;
    QByteArray m_output;
    TimerHandle m_timeout;
    int m_cancelId = -1;
};

// `co_await` of one run; resumes on the main thread exactly once.
class RunAwaitable {
public:
    RunAwaitable(std::shared_ptr<Run> run, QString program, QStringList arguments, QByteArray input)
        : m_run(std::move(run)), m_program(std::move(program)), m_arguments(std::move(arguments)),
          m_input(std::move(input))
    {
    }
    bool await_ready() const noexcept { return false; }
    bool await_suspend(std::coroutine_handle<> handle)
    {
        auto state = std::make_shared<State>();
        m_state = state;
        m_run->start(m_program, m_arguments, m_input, [state, handle](std::optional<TranslationOutcome> outcome) {
            state->outcome = std::move(outcome);
            state->finished = true;
            if (state->suspended)
                handle.resume();
        });
        state->suspended = !state->finished;
        return state->suspended;
    }
    std::optional<TranslationOutcome> await_resume() { return std::move(m_state->outcome); }

private:
    struct State {
        std::optional<TranslationOutcome> outcome;
        bool finished = false;
        bool suspended = false;
    };
    std::shared_ptr<Run> m_run;
    QString m_program;
    QStringList m_arguments;
    QByteArray m_input;
    std::shared_ptr<State> m_state;
};

} // namespace

const QList<ApertiumTranslator::Pair> &ApertiumTranslator::pairs()
{
    static const QList<Pair> table = {
        {QStringLiteral("es"), QStringLiteral("en"), QStringLiteral("spa-eng"), QStringLiteral("apertium-eng-spa")},
        {QStringLiteral("ca"), QStringLiteral("en"), QStringLiteral("cat-eng"), QStringLiteral("apertium-eng-cat")},
        {QStringLiteral("gl"), QStringLiteral("en"), QStringLiteral("gl-en"), QStringLiteral("apertium-en-gl")},
        {QStringLiteral("eo"), QStringLiteral("en"), QStringLiteral("eo-en"), QStringLiteral("apertium-eo-en")},
        {QStringLiteral("eu"), QStringLiteral("en"), QStringLiteral("eu-en"), QStringLiteral("apertium-eu-en")},
        {QStringLiteral("is"), QStringLiteral("en"), QStringLiteral("isl-eng"), QStringLiteral("apertium-isl-eng")},
        {QStringLiteral("mk"), QStringLiteral("en"), QStringLiteral("mkd-eng"), QStringLiteral("apertium-mkd-eng")},
        {QStringLiteral("sr"), QStringLiteral("en"), QStringLiteral("hbs-eng"), QStringLiteral("apertium-hbs-eng")},
        {QStringLiteral("hr"), QStringLiteral("en"), QStringLiteral("hbs-eng"), QStringLiteral("apertium-hbs-eng")},
        {QStringLiteral("bs"), QStringLiteral("en"), QStringLiteral("hbs-eng"), QStringLiteral("apertium-hbs-eng")},
    };
    return table;
}

ApertiumTranslator::Locations ApertiumTranslator::Locations::fromEnvironment()
{
    const QString dataDir = qEnvironmentVariable("APERTIUM_DATADIR");
    return {QStandardPaths::findExecutable(QStringLiteral("apertium")),
            dataDir.isEmpty() ? QStringLiteral("/usr/share/apertium") : dataDir};
}

QList<KnownPair> ApertiumTranslator::knownPairs() const
{
    const Locations where = m_locate();
    QList<KnownPair> known;
    for (const Pair &pair : pairs())
        known.append({{pair.source, pair.target}, pair.package, !where.program.isEmpty() && modeInstalled(where, pair)});
    return known;
}

ApertiumTranslator::ApertiumTranslator(Scheduler &scheduler, std::function<Locations()> locate)
    : m_scheduler(scheduler), m_locate(std::move(locate))
{
}

QCoro::Task<std::optional<TranslationOutcome>> ApertiumTranslator::translate(QString text, QString sourceId,
                                                                             QString targetId, CancellationToken &cancel)
{
    if (cancel.isCancelled())
        co_return std::nullopt;
    const QString source = languageCode(sourceId);
    const QString target = languageCode(targetId);
    const Locations where = m_locate();
    const Pair *chosen = nullptr;
    QList<LanguagePair> installed;
    for (const Pair &pair : pairs()) {
        if (pair.source == source && pair.target == target)
            chosen = &pair;
        if (!where.program.isEmpty() && modeInstalled(where, pair))
            installed.append({pair.source, pair.target});
    }
    if (!chosen)
        co_return PairUnavailable{sourceId, targetId, {}, installed};
    if (where.program.isEmpty())
        co_return EngineFailed{EngineFailed::Reason::noEngineProgram, {}};
    if (!modeInstalled(where, *chosen))
        co_return PairUnavailable{sourceId, targetId, chosen->package, installed};
    // The mode comes from the table, never from the text; the text goes through stdin only.
    const QStringList arguments = {QStringLiteral("-d"), where.dataDir, QStringLiteral("-u"), QStringLiteral("-f"),
                                   QStringLiteral("txt"), chosen->mode};
    // A named awaiter: GCC 12 mishandles the lifetime of temporaries inside a co_await expression.
    RunAwaitable running(std::make_shared<Run>(m_scheduler, cancel), where.program, arguments, text.toUtf8());
    co_return co_await running;
}

} // namespace tavrix::platform
