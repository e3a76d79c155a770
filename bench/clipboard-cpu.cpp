// What the clipboard history costs while nothing is copied and while something is copied twice a
// second, beside CopyQ measured in the same run. Run it on the x11 tests' display:
//   tests/Support/launchers/with-xvfb build/release/bin/clipboard-cpu [rounds=5] [settle=10] [span=60]
// Each round starts the built tavrix, then CopyQ, each with a fresh home and session bus: after
// `settle` seconds it measures `span` seconds with nothing copied, then `span` seconds while a
// client of its own takes CLIPBOARD twice a second with a fresh 40-byte text. CPU is the run time
// of every thread in /proc/<pid>/task/*/schedstat (nanoseconds: 10 ms ticks cannot show 0.00 %),
// plus what reaped children used, over the whole process tree; voluntary context switches count
// the wake-ups. Afterwards each application must hold the last text, or the round fails.
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QClipboard>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

namespace {

constexpr int copiesPerSecond = 2;

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The fields of /proc/<pid>/stat after the command name, which may hold spaces.
QList<QByteArray> statFields(qint64 pid)
{
    const QByteArray stat = readFile(QStringLiteral("/proc/%1/stat").arg(pid));
    const qsizetype close = stat.lastIndexOf(')');
    return close < 0 ? QList<QByteArray>{} : stat.mid(close + 2).split(' ');
}

// `root` and every process below it.
std::vector<qint64> processTree(qint64 root)
{
    std::vector<std::pair<qint64, qint64>> parents; // pid, parent
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        const QList<QByteArray> fields = number ? statFields(pid) : QList<QByteArray>{};
        if (fields.size() > 1)
            parents.emplace_back(pid, fields.at(1).toLongLong());
    }
    std::vector<qint64> tree{root};
    for (std::size_t next = 0; next < tree.size(); ++next)
        for (const auto &[pid, parent] : parents)
            if (parent == tree[next])
                tree.push_back(pid);
    return tree;
}

struct Usage {
    qint64 cpuNs = 0;
    qint64 wakeups = 0;
};

Usage usageOf(qint64 root)
{
    Usage usage;
    const qint64 tickNs = 1000000000LL / sysconf(_SC_CLK_TCK);
    for (const qint64 pid : processTree(root)) {
        const QString tasks = QStringLiteral("/proc/%1/task/").arg(pid);
        for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            usage.cpuNs += readFile(tasks + task + QStringLiteral("/schedstat")).split(' ').value(0).toLongLong();
            for (const QByteArray &line : readFile(tasks + task + QStringLiteral("/status")).split('\n'))
                if (line.startsWith("voluntary_ctxt_switches:"))
                    usage.wakeups += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
        }
        // Children it has reaped are known only by their ticks.
        const QList<QByteArray> fields = statFields(pid);
        if (fields.size() > 14)
            usage.cpuNs += (fields.at(13).toLongLong() + fields.at(14).toLongLong()) * tickNs;
    }
    return usage;
}

struct Rate {
    double cpuPercent = 0;
    double wakeupsPerSecond = 0;
};

Rate measure(qint64 pid, const std::function<void()> &during)
{
    const Usage before = usageOf(pid);
    QElapsedTimer clock;
    clock.start();
    during();
    const Usage after = usageOf(pid);
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    return {100.0 * double(after.cpuNs - before.cpuNs) / double(clock.nsecsElapsed()),
            double(after.wakeups - before.wakeups) / seconds};
}

QString churnText(int round, int index)
{
    return QStringLiteral("clipboard-cpu round %1 copy %2 ").arg(round).arg(index).leftJustified(40, QLatin1Char('.'));
}

// The copying client: takes CLIPBOARD `count` times, twice a second, says "done" after the last
// and keeps serving it until it is stopped.
int churn(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
    const int round = QString::fromLocal8Bit(argv[2]).toInt();
    const int count = QString::fromLocal8Bit(argv[3]).toInt();
    int index = 0;
    QTimer timer;
    timer.setInterval(1000 / copiesPerSecond);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        QGuiApplication::clipboard()->setText(churnText(round, index), QClipboard::Clipboard);
        if (++index < count)
            return;
        timer.stop();
        std::puts("done");
        std::fflush(stdout);
    });
    timer.start();
    return application.exec();
}

void pause(int seconds)
{
    QThread::sleep(static_cast<unsigned long>(seconds));
}

// A fresh home, runtime folder and session bus for one application.
class Session {
public:
    Session()
    {
        m_bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                    QStringLiteral("--print-address=1"),
                                                    QStringLiteral("--address=unix:path=") + m_runtime.filePath(QStringLiteral("bus"))});
        if (m_bus.waitForStarted() && m_bus.waitForReadyRead())
            m_address = QString::fromUtf8(m_bus.readLine()).trimmed();
    }
    ~Session()
    {
        m_bus.terminate();
        m_bus.waitForFinished();
    }

    bool isValid() const { return !m_address.isEmpty(); }
    QString home() const { return m_home.path(); }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        const QString home = m_home.path();
        environment.insert(QStringLiteral("HOME"), home);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
        environment.insert(QStringLiteral("XDG_STATE_HOME"), home + QStringLiteral("/.local/state"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        return environment;
    }

    // Runs a short command in this session and returns what it printed, when it succeeded.
    std::optional<QByteArray> run(const QString &program, const QStringList &arguments) const
    {
        QProcess process;
        process.setProcessEnvironment(environment());
        process.start(program, arguments);
        if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
            return std::nullopt;
        return process.readAllStandardOutput();
    }

private:
    QTemporaryDir m_home;
    QTemporaryDir m_runtime;
    QProcess m_bus;
    QString m_address;
};

// How to run one application and ask it, once it is stopped, for its newest record.
struct Contender {
    QString name;
    QString program;
    std::function<bool(const Session &)> waitUntilReady;
    std::function<std::optional<QString>(const Session &, QProcess &)> stopAndReadNewest;
};

std::optional<QString> tavrixNewest(const Session &session, QProcess &application)
{
    application.terminate();
    if (!application.waitForFinished(30000))
        return std::nullopt;
    QDirIterator files(session.home(), {QStringLiteral("clipboard.json")}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    if (!files.hasNext())
        return std::nullopt;
    const QJsonArray records = QJsonDocument::fromJson(readFile(files.next())).array();
    return records.isEmpty() ? std::nullopt : std::optional(records.at(0).toObject().value(QStringLiteral("text")).toString());
}

std::optional<QString> copyqNewest(const Session &session, QProcess &application)
{
    const std::optional<QByteArray> newest = session.run(QStringLiteral("copyq"), {QStringLiteral("read"), QStringLiteral("0")});
    session.run(QStringLiteral("copyq"), {QStringLiteral("exit")});
    if (!application.waitForFinished(30000))
        application.kill();
    return newest ? std::optional(QString::fromUtf8(*newest)) : std::nullopt;
}

struct RoundResult {
    Rate idle;
    Rate churn;
};

std::optional<RoundResult> runRound(const Contender &contender, int round, int settle, int span)
{
    Session session;
    if (!session.isValid()) {
        std::fprintf(stderr, "clipboard-cpu: dbus-daemon did not start\n");
        return std::nullopt;
    }
    QProcess application;
    application.setProcessEnvironment(session.environment());
    application.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    application.setStandardOutputFile(QProcess::nullDevice());
    application.start(contender.program, {});
    if (!application.waitForStarted() || !contender.waitUntilReady(session)) {
        std::fprintf(stderr, "clipboard-cpu: %s did not start\n", qPrintable(contender.name));
        return std::nullopt;
    }
    pause(settle);
    RoundResult result;
    result.idle = measure(application.processId(), [&] { pause(span); });

    const int copies = span * copiesPerSecond;
    QProcess copier;
    result.churn = measure(application.processId(), [&] {
        copier.start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--churn"), QString::number(round), QString::number(copies)});
        while (copier.waitForReadyRead((span + 30) * 1000) && !copier.readAll().contains("done")) {
        }
    });
    pause(2); // the last copy is fetched before the application goes
    const std::optional<QString> newest = contender.stopAndReadNewest(session, application);
    copier.kill();
    copier.waitForFinished();
    if (newest != churnText(round, copies - 1)) {
        std::fprintf(stderr, "clipboard-cpu: %s does not hold the last copy (it holds \"%s\")\n", qPrintable(contender.name),
                     qPrintable(newest.value_or(QStringLiteral("nothing"))));
        return std::nullopt;
    }
    return result;
}

struct Spread {
    double median = 0;
    double min = 0;
    double max = 0;
};

Spread spreadOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {median, values.front(), values.back()};
}

void report(const char *what, const std::vector<double> &ours, const std::vector<double> &anchor, const char *unit)
{
    const Spread tavrix = spreadOf(ours);
    std::printf("%-20s tavrix %8.3f %s (min %.3f, max %.3f)", what, tavrix.median, unit, tavrix.min, tavrix.max);
    if (anchor.empty()) {
        std::puts("   copyq: not measured (not installed: run scripts/bootstrap --bench-anchors)");
        return;
    }
    const Spread copyq = spreadOf(anchor);
    std::printf("   copyq %8.3f %s (min %.3f, max %.3f)", copyq.median, unit, copyq.min, copyq.max);
    if (copyq.median > 0)
        std::printf("   ratio %.3fx", tavrix.median / copyq.median);
    std::puts("");
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 4 && QByteArray(argv[1]) == "--churn")
        return churn(argc, argv);
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    const int rounds = arguments.value(1, QStringLiteral("5")).toInt();
    const int settle = arguments.value(2, QStringLiteral("10")).toInt();
    const int span = arguments.value(3, QStringLiteral("60")).toInt();
    if (qEnvironmentVariableIsEmpty("DISPLAY") || rounds < 1 || span < 1) {
        std::fprintf(stderr, "usage: tests/Support/launchers/with-xvfb clipboard-cpu [rounds=5] [settle=10] [span=60]\n");
        return 2;
    }

    std::vector<Contender> contenders{{QStringLiteral("tavrix"), QStringLiteral(TAVRIX_EXECUTABLE), [](const Session &) { return true; },
                                       tavrixNewest}};
    const bool withCopyq = !QStandardPaths::findExecutable(QStringLiteral("copyq")).isEmpty();
    if (withCopyq)
        contenders.push_back({QStringLiteral("copyq"), QStringLiteral("copyq"),
                              [](const Session &session) {
                                  for (int attempt = 0; attempt < 30; ++attempt) {
                                      if (session.run(QStringLiteral("copyq"), {QStringLiteral("count")}))
                                          return true;
                                      pause(1);
                                  }
                                  return false;
                              },
                              copyqNewest});

    std::vector<std::vector<RoundResult>> results(contenders.size());
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t c = 0; c < contenders.size(); ++c) {
            const std::optional<RoundResult> result = runRound(contenders[c], round, settle, span);
            if (!result)
                return 1;
            results[c].push_back(*result);
            std::printf("round %d %-6s idle %.4f %% %.2f wake-ups/s   churn %.3f %% %.2f wake-ups/s\n", round + 1,
                        qPrintable(contenders[c].name), result->idle.cpuPercent, result->idle.wakeupsPerSecond,
                        result->churn.cpuPercent, result->churn.wakeupsPerSecond);
            std::fflush(stdout);
        }
    }

    const auto column = [&](std::size_t c, auto field) {
        std::vector<double> values;
        if (c < results.size())
            for (const RoundResult &result : results[c])
                values.push_back(field(result));
        return values;
    };
    const auto report3 = [&](const char *what, auto field, const char *unit) {
        report(what, column(0, field), withCopyq ? column(1, field) : std::vector<double>{}, unit);
    };
    std::printf("%d rounds, %d s settle, %d s per measurement, median (min, max) of the rounds, %% of one core\n", rounds,
                settle, span);
    report3("idle CPU", [](const RoundResult &r) { return r.idle.cpuPercent; }, "%");
    report3("idle wake-ups", [](const RoundResult &r) { return r.idle.wakeupsPerSecond; }, "/s");
    report3("churn CPU", [](const RoundResult &r) { return r.churn.cpuPercent; }, "%");
    report3("churn wake-ups", [](const RoundResult &r) { return r.churn.wakeupsPerSecond; }, "/s");
    return 0;
}
