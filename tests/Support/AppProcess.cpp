#include "tests/Support/AppProcess.h"

#include "tests/Support/Patience.h"
#include "tests/Support/TestHome.h"
#include "tests/Support/TestPaths.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <deque>
#include <utility>
#include <unistd.h>

namespace tavrix::test {

namespace {

// The processor time `pid` has used, user and system, in milliseconds; nothing once it has gone.
std::optional<qint64> processorMs(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The name in parentheses may hold spaces: the fields are counted after it, from the state.
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return std::nullopt;
    return (fields.at(11).toLongLong() + fields.at(12).toLongLong()) * 1000 / sysconf(_SC_CLK_TCK);
}

} // namespace

QProcessEnvironment AppProcess::sessionEnvironment(const QString &runtime, const QString &busAddress)
{
    const QString home = TestHome::path();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    environment.insert(QStringLiteral("XDG_STATE_HOME"), home + QStringLiteral("/.local/state"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    return environment;
}

void AppProcess::start(QProcess &process, const QString &program, const QProcessEnvironment &environment)
{
    process.setProgram(program);
    process.setArguments({});
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start();
    ASSERT_TRUE(process.waitForStarted(patienceMs)) << process.errorString().toStdString();
}

void AppProcess::startReady(QProcess &app, const QTemporaryDir &runtime, const QString &busAddress)
{
    ASSERT_TRUE(runtime.isValid());
    ASSERT_TRUE(QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    ASSERT_NO_FATAL_FAILURE(start(app, tavrixExecutable(), sessionEnvironment(runtime.path(), busAddress)));
    ASSERT_TRUE(waitForLogLine("[hotkey] event tap installed"));
}

std::optional<int> AppProcess::terminate(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return std::nullopt;
    process.terminate();
    // The test's own event loop runs meanwhile: the application may call its fakes on the way out.
    if (!waitWhileWorking(process, [&] { return process.state() == QProcess::NotRunning; }, patienceMs)) {
        process.kill();
        process.waitForFinished(patienceMs);
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit)
        return std::nullopt;
    return process.exitCode();
}

bool AppProcess::waitWhileWorking(const QProcess &process, const std::function<bool()> &done, int cpuMs)
{
    // A process that has had less than a tenth of one processor over the last `patienceMs`
    // waits rather than works; the share a loaded machine gives it varies from second to second.
    const qint64 pid = process.processId();
    const qint64 first = processorMs(pid).value_or(0);
    QElapsedTimer waiting;
    waiting.start();
    std::deque<std::pair<qint64, qint64>> looks{{0, first}}; // (time waited, processor time used)
    bool gaveUp = false;
    const bool held = QTest::qWaitFor(
        [&] {
            if (done())
                return true;
            const qint64 now = waiting.elapsed();
            const qint64 used = processorMs(pid).value_or(looks.back().second);
            looks.emplace_back(now, used);
            while (looks.size() > 2 && looks[1].first <= now - patienceMs)
                looks.pop_front();
            const bool idle = now >= patienceMs && used - looks.front().second < patienceMs / 10;
            gaveUp = used - first >= cpuMs || idle;
            return gaveUp;
        },
        INT_MAX);
    return held && !gaveUp;
}

QByteArray AppProcess::log()
{
    QFile file(TestHome::dataFolder() + QStringLiteral("/logs/tavrix.log"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool AppProcess::waitForLogLine(const QByteArray &text)
{
    return QTest::qWaitFor([&] { return log().contains(text); }, patienceMs);
}

void AppProcess::printLog()
{
    std::fprintf(stderr, "The application's log:\n%s\n", log().constData());
}

} // namespace tavrix::test
