#include "tests/Support/AppProcess.h"

#include "tests/Support/Patience.h"
#include "tests/Support/TestHome.h"

#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>

namespace tavrix::test {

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

std::optional<int> AppProcess::terminate(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return std::nullopt;
    process.terminate();
    // The test's own event loop runs meanwhile: the application may call its fakes on the way out.
    if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, patienceMs)) {
        process.kill();
        process.waitForFinished(patienceMs);
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit)
        return std::nullopt;
    return process.exitCode();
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
