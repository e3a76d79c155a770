#include "DAVev/GoToFolder/GoToFolderPanelController.h"
#include "DAVev/GoToFolder/GoToFolderPanelView.h"
#include "DAVev/GoToFolder/GoToFolderRow.h"
#include "DAVev/GoToFolder/GoToFolderService.h"
#include "DAVev/Panel/ThemeStore.h"
#include "Platform/Runtime/Preferences.h"
#include "tests/GoToFolder/ManualFolderWorker.h"
#include "tests/Support/FakeScreens.h"
#include "tests/Support/FakeWorkspace.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ManualScheduler.h"
#include "tests/Support/QtPrinters.h"
#include "tests/Support/Snapshot.h"
#include "tests/Support/TestHome.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace tavrix;
using tavrix::platform::Preferences;
using tavrix::test::FakeScreens;
using tavrix::test::FakeWorkspace;
using tavrix::test::LogCapture;
using tavrix::test::ManualFolderWorker;
using tavrix::test::ManualScheduler;
using tavrix::test::Snapshot;
using tavrix::test::TestHome;

namespace {

// A folder "work" in the home with the folders alpha/ and beta/ and the file notes.txt.
class GoToFolderPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char *name : {"alpha/inner", "beta"})
            ASSERT_TRUE(QDir().mkpath(work + '/' + name));
        QFile notes(work + "/notes.txt");
        ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    }
    void showSettled()
    {
        panel.show();
        scheduler.advance(1);
        QCoreApplication::processEvents();
    }
    GoToFolderPanelView &view() { return *panel.view(); }
    void type(const QString &text) { view().field().setText(text); }
    void press(Qt::Key key) { QTest::keyClick(panel.window()->windowHandle(), key); }
    QStringList names() const
    {
        QStringList out;
        for (const GoToFolderEntry &entry : panel.view()->entries())
            out << entry.name();
        return out;
    }

    const QString work = TestHome::path() + QStringLiteral("/work");
    ManualScheduler scheduler;
    Preferences defaults{Preferences::defaultPath()};
    ThemeStore themeStore{defaults};
    FakeScreens screens{QRect(0, 0, 1440, 900)};
    FakeWorkspace workspace;
    ManualFolderWorker worker{true};
    GoToFolderService service{{defaults, workspace, worker, {}}};
    int focusReturns = 0;
    GoToFolderPanelController panel{
        service, themeStore, {scheduler, screens, [this] { return std::function<void()>([this] { ++focusReturns; }); }}};
};

} // namespace

TEST_F(GoToFolderPanelTest, ArrowsChooseRowsAndEachEditDropsTheChoiceAndTheHint)
{
    LogCapture log;
    showSettled();
    EXPECT_EQ(panel.window()->size(), QSize(524, 404));
    EXPECT_EQ(log.events(), QStringList{"gotofolder: panel show"});
    EXPECT_TRUE(view().field().hasFocus());
    type(work + "/");
    EXPECT_EQ(names(), (QStringList{"alpha", "beta", "notes.txt"}));
    EXPECT_EQ(view().selected(), -1);

    struct Step {
        Qt::Key key;
        int selected;
    };
    for (const Step step : {Step{Qt::Key_Down, 0}, Step{Qt::Key_Down, 1}, Step{Qt::Key_Down, 2}, Step{Qt::Key_Down, 2},
                            Step{Qt::Key_Up, 1}, Step{Qt::Key_Up, 0}, Step{Qt::Key_Up, -1}, Step{Qt::Key_Up, -1}}) {
        press(step.key);
        EXPECT_EQ(view().selected(), step.selected) << step.key;
    }
    press(Qt::Key_Down);
    EXPECT_TRUE(view().rows().at(0)->isHighlighted());
    Snapshot::onDark(*panel.window(), QStringLiteral("go-to-folder-completions"));

    type(work + "/missing");
    press(Qt::Key_Return);
    EXPECT_TRUE(view().isInvalid());
    EXPECT_TRUE(view().notFoundHint().isVisible());
    EXPECT_TRUE(panel.isVisible()) << "a path not there keeps the panel";
    type(work + "/b");
    EXPECT_FALSE(view().isInvalid()) << "the next edit drops the hint";
    EXPECT_EQ(view().selected(), -1);
    EXPECT_EQ(names(), QStringList{"beta"});
    EXPECT_TRUE(workspace.journal.isEmpty());
}

TEST_F(GoToFolderPanelTest, EachShowingStartsEmptySoTypingIsNotAppendedToTheLastPath)
{
    showSettled();
    type(work + "/al");
    panel.hide(false);
    scheduler.advance(1);
    showSettled();
    EXPECT_TRUE(view().field().text().isEmpty());
    EXPECT_TRUE(view().isShowingRecents());
    QTest::keyClicks(&view().field(), QStringLiteral("/tmp"));
    EXPECT_EQ(view().field().text(), QStringLiteral("/tmp"));
}

TEST_F(GoToFolderPanelTest, TabTakesTheFirstRowAndAFolderGetsASlash)
{
    showSettled();
    type(work + "/al");
    press(Qt::Key_Tab);
    EXPECT_EQ(view().field().text(), work + "/alpha/");
    EXPECT_EQ(names(), QStringList{"inner"}) << "the folder's contents come next";
    EXPECT_TRUE(view().field().hasFocus());
    type(work + "/");
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    press(Qt::Key_Tab);
    EXPECT_EQ(view().field().text(), work + "/notes.txt");
    EXPECT_EQ(names(), QStringList{"notes.txt"});
}

TEST_F(GoToFolderPanelTest, ReturnOpensTheChosenRowOrTheTypedPathAndLeavesTheFileManagerInFront)
{
    showSettled();
    type(work + "/");
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    press(Qt::Key_Return);
    scheduler.advance(1);
    EXPECT_EQ(workspace.journal, QStringList{"show folder " + work + "/beta"});
    EXPECT_FALSE(panel.isVisible());
    EXPECT_EQ(focusReturns, 0);

    showSettled();
    type(" ~/work/notes.txt ");
    press(Qt::Key_Return);
    scheduler.advance(1);
    EXPECT_EQ(workspace.journal.last(), "reveal " + work + "/notes.txt");
    EXPECT_FALSE(panel.isVisible());
    EXPECT_EQ(service.recentPaths(), (QStringList{work + "/notes.txt", work + "/beta"}));

    showSettled();
    press(Qt::Key_Escape);
    scheduler.advance(1);
    EXPECT_FALSE(panel.isVisible());
    EXPECT_EQ(focusReturns, 1);
}

TEST_F(GoToFolderPanelTest, TheRecentsLineShowsOnlyWithRecentsAndAClickOpensARow)
{
    showSettled();
    EXPECT_TRUE(view().isShowingRecents());
    EXPECT_FALSE(view().recentsTitle().isVisible()) << "no recents, no line";
    service.openEntry({work + "/alpha", true});
    service.openEntry({work + "/gone", true});
    type("x");
    type("");
    EXPECT_EQ(names(), QStringList{"alpha"});
    EXPECT_TRUE(view().recentsTitle().isVisible());
    EXPECT_EQ(view().rows().at(0)->shownPath(), "~/work/alpha");
    Snapshot::onDark(*panel.window(), QStringLiteral("go-to-folder-recents"));

    workspace.journal.clear();
    GoToFolderRow &row = *view().rows().at(0);
    QTest::mouseClick(&row, Qt::LeftButton, {}, row.rect().center());
    EXPECT_EQ(workspace.journal, QStringList{"show folder " + work + "/alpha"});
    scheduler.advance(1);
    EXPECT_FALSE(panel.isVisible());
}

TEST_F(GoToFolderPanelTest, AnOlderKeystrokesListNeverReplacesANewerOne)
{
    ManualFolderWorker slow;
    GoToFolderService slowService{{defaults, workspace, slow, {}}};
    GoToFolderPanelController slowPanel{slowService, themeStore, {scheduler, screens, {}}};
    slowPanel.show();
    slow.runAll();
    GoToFolderPanelView &slowView = *slowPanel.view();
    slowView.field().setText(work + "/");
    slowView.field().setText(work + "/a");
    ASSERT_EQ(slow.waiting(), 2u);
    slow.run(1);
    slow.run(0);
    ASSERT_EQ(slowView.entries().size(), 1);
    EXPECT_EQ(slowView.entries().front().name(), QStringLiteral("alpha"));
}
