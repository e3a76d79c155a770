#include "DAVev/Binding/FeatureID.h"
#include "DAVev/Routing/ActionRouter.h"
#include "tests/Support/FakeWorkspace.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/QtPrinters.h"
#include "tests/Support/TestHome.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace tavrix;
using tavrix::test::FakeWorkspace;
using tavrix::test::LogCapture;
using tavrix::test::TestHome;

namespace {

QStringList consoleLines;

void recordConsole(QtMsgType, const QMessageLogContext &, const QString &message)
{
    consoleLines << message;
}

class ActionRouterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        consoleLines.clear();
        m_previousHandler = qInstallMessageHandler(recordConsole);
    }
    void TearDown() override { qInstallMessageHandler(m_previousHandler); }

    FakeWorkspace workspace;
    Launcher launcher{workspace};
    ActionRouter router{launcher};
    LogCapture log;

private:
    QtMessageHandler m_previousHandler = nullptr;
};

} // namespace

TEST_F(ActionRouterTest, SendsEachKindOfActionToTheLauncher)
{
    const QString home = TestHome::path();
    QDir().mkpath(home + QStringLiteral("/Projects"));
    QFile(home + QStringLiteral("/Calc.desktop")).open(QIODevice::WriteOnly);
    QFile(home + QStringLiteral("/notes.txt")).open(QIODevice::WriteOnly);

    struct Case {
        ActionRef action;
        QString journal;
    };
    const Case cases[] = {
        {ActionRef::launchApp(home + QStringLiteral("/Calc.desktop")), QStringLiteral("launch ") + home + "/Calc.desktop"},
        {ActionRef::openFile(home + QStringLiteral("/notes.txt")), QStringLiteral("open ") + home + "/notes.txt"},
        {ActionRef::openFolder(home + QStringLiteral("/Projects")), QStringLiteral("show folder ") + home + "/Projects"},
        {ActionRef::openURL(QStringLiteral("example.com")), QStringLiteral("open url https://example.com")},
    };
    for (const Case &item : cases) {
        workspace.journal.clear();
        router.run(item.action);
        EXPECT_EQ(workspace.journal, QStringList{item.journal});
    }
    EXPECT_TRUE(consoleLines.isEmpty());
}

TEST_F(ActionRouterTest, RunsTheLatestHandlerRegisteredForAFeature)
{
    QStringList calls;
    router.registerFeature(FeatureID::screenshot, [&] { calls << QStringLiteral("first"); });
    router.registerFeature(FeatureID::screenshot, [&] { calls << QStringLiteral("second"); });
    router.registerFeature(FeatureID::windowNewDesktop, [&] { calls << QStringLiteral("full screen"); });

    router.run(ActionRef::feature(QStringLiteral("screenshot")));
    router.run(ActionRef::feature(QStringLiteral("windowNextDisplay")));
    EXPECT_EQ(calls, (QStringList{QStringLiteral("second"), QStringLiteral("full screen")}));
    EXPECT_TRUE(workspace.journal.isEmpty());
}

TEST_F(ActionRouterTest, UnknownFeatureWritesOneConsoleLineAndNothingElse)
{
    router.registerFeature(FeatureID::screenshot, [] { FAIL() << "wrong handler"; });
    router.run(ActionRef::feature(FeatureID::translate));
    router.run(ActionRef::feature(QStringLiteral("%s%n%d")));

    EXPECT_EQ(consoleLines, (QStringList{QStringLiteral("ActionRouter: no handler for feature translate"),
                                         QStringLiteral("ActionRouter: no handler for feature %s%n%d")}));
    EXPECT_TRUE(log.entries().empty()) << "the log file is not told";
    EXPECT_TRUE(workspace.journal.isEmpty());
}
