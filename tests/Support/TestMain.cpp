#include "Platform/Runtime/ProcessInfo.h"
#include "tests/Support/TestHome.h"
#include "tests/Support/TestPaths.h"
#include "tests/Support/TestWindow.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace tavrix::test {

namespace {

std::unique_ptr<QTemporaryDir> currentHome;

void pointEnvironmentAt(const QString &home)
{
    const auto set = [&](const char *name, const QString &relative) {
        const QString folder = home + QLatin1Char('/') + relative;
        QDir().mkpath(folder);
        qputenv(name, QFile::encodeName(folder));
    };
    qputenv("HOME", QFile::encodeName(home));
    set("XDG_DATA_HOME", QStringLiteral(".local/share"));
    set("XDG_CONFIG_HOME", QStringLiteral(".config"));
    set("XDG_CACHE_HOME", QStringLiteral(".cache"));
    set("XDG_STATE_HOME", QStringLiteral(".local/state"));
    QDir().mkpath(home + QStringLiteral("/Desktop"));
    QDir().mkpath(home + QStringLiteral("/Downloads"));
}

// Each test starts with a fresh home and the display's single monitor, whichever ran before it.
class FreshHomePerTest : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo &) override
    {
        currentHome = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/tavrix-test-home-XXXXXX"));
        pointEnvironmentAt(currentHome->path());
    }
    void OnTestEnd(const ::testing::TestInfo &) override
    {
        currentHome.reset();
        joinSplitMonitors();
    }
};

} // namespace

QString TestHome::path()
{
    return currentHome ? currentHome->path() : QString();
}

QString TestHome::dataFolder()
{
    return path() + QStringLiteral("/.local/share/Tavrix");
}

} // namespace tavrix::test

int main(int argc, char **argv)
{
    tavrix::platform::ProcessInfo::markRunningUnderTests();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("FONTCONFIG_FILE", QFile::encodeName(tavrix::test::fontconfigFile()));
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        static QTemporaryDir runtime(QDir::tempPath() + QStringLiteral("/tavrix-test-runtime-XXXXXX"));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    }
    // A test must never reach a real session bus by accident (libdbus would autolaunch one).
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tavrix-test-no-bus");
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new tavrix::test::FreshHomePerTest);
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
