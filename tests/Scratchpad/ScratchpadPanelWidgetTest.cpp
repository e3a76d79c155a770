#include "DAVev/Core/AppPaths.h"
#include "DAVev/Panel/PanelFooterButton.h"
#include "DAVev/Panel/ThemeStore.h"
#include "DAVev/Panel/WrapTextEdit.h"
#include "DAVev/Scratchpad/ScratchpadPanelController.h"
#include "DAVev/Scratchpad/ScratchpadDoc.h"
#include "DAVev/Scratchpad/ScratchpadPanelView.h"
#include "DAVev/Scratchpad/ScratchpadStore.h"
#include "Platform/Runtime/Preferences.h"
#include "tests/Support/FakePasteboard.h"
#include "tests/Support/FakeScreens.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ManualScheduler.h"
#include "tests/Support/QtPrinters.h"
#include "tests/Support/Snapshot.h"

#include <QFile>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

using namespace tavrix;
using tavrix::platform::Preferences;
using tavrix::test::FakePasteboard;
using tavrix::test::FakeScreens;
using tavrix::test::LogCapture;
using tavrix::test::ManualScheduler;
using tavrix::test::Snapshot;

namespace {

// The alpha of a button's card beside its title.
int cardAlpha(QWidget &button)
{
    const QImage image = button.grab().toImage();
    return qAlpha(image.pixel(4 * int(image.devicePixelRatio()), image.height() / 2));
}

class ScratchpadPanelTest : public ::testing::Test {
protected:
    void showSettled()
    {
        panel.show();
        scheduler.advance(1);
        QCoreApplication::processEvents();
    }
    ScratchpadPanelView &view() { return *panel.view(); }
    void type(const QString &text) { QTest::keyClicks(&view().editor(), text); }
    void press(Qt::Key key) { QTest::keyClick(panel.window()->windowHandle(), key); }
    static QString file()
    {
        QFile file(AppPaths::scratchpadFile());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("missing");
    }

    ManualScheduler scheduler;
    FakePasteboard pasteboard;
    Preferences defaults{Preferences::defaultPath()};
    ThemeStore themeStore{defaults};
    FakeScreens screens{QRect(0, 0, 1440, 900)};
    LogCapture log;
    int focusReturns = 0;
    ScratchpadPanelController panel{
        themeStore, {scheduler, screens, pasteboard, [this] { return std::function<void()>([this] { ++focusReturns; }); },
                     platform::SerialQueue::Mode::synchronous}};
};

} // namespace

TEST_F(ScratchpadPanelTest, AnEmptyNoteShowsThePlaceholderAZeroCountAndDimmedButtons)
{
    showSettled();
    EXPECT_EQ(panel.window()->size(), QSize(444, 504));
    EXPECT_EQ(panel.interaction().id(), QStringLiteral("panel.scratchpad"));
    EXPECT_EQ(log.events(), QStringList{QStringLiteral("scratchpad: panel show")});
    EXPECT_TRUE(view().placeholder().isVisible());
    EXPECT_EQ(view().count().text(), QStringLiteral("0 characters"));
    const int dimmed = cardAlpha(view().copyButton());
    EXPECT_FALSE(view().copyButton().isEnabled());
    EXPECT_FALSE(view().clearButton().isEnabled());
    Snapshot::onDark(*panel.window(), QStringLiteral("scratchpad-empty"));

    view().editor().setText(QStringLiteral("e\u0301👍🏽 x"));
    EXPECT_FALSE(view().placeholder().isVisible());
    EXPECT_EQ(view().count().text(), QStringLiteral("4 characters")) << "user-perceived characters";
    EXPECT_TRUE(view().copyButton().isEnabled());
    EXPECT_TRUE(view().clearButton().isEnabled());
    EXPECT_NEAR(dimmed / double(cardAlpha(view().copyButton())), 0.4, 0.04);
    Snapshot::onDark(*panel.window(), QStringLiteral("scratchpad-note"));
}

TEST_F(ScratchpadPanelTest, CopyPutsTheNoteOnTheClipboardAndEachPressResetsItsOwnTitle)
{
    showSettled();
    type(QStringLiteral("hello"));
    view().copyButton().click();
    EXPECT_EQ(pasteboard.text(), QStringLiteral("hello"));
    EXPECT_EQ(pasteboard.writes, 1);
    EXPECT_EQ(view().copyButton().text(), QStringLiteral("Copied"));
    scheduler.advance(1);
    view().copyButton().click();
    scheduler.advance(0.29);
    EXPECT_EQ(view().copyButton().text(), QStringLiteral("Copied"));
    scheduler.advance(0.02);
    EXPECT_EQ(view().copyButton().text(), QStringLiteral("Copy")) << "the second press does not extend the first reset";
    scheduler.advance(2);
    EXPECT_EQ(view().copyButton().text(), QStringLiteral("Copy"));
}

TEST_F(ScratchpadPanelTest, ClearAsksNothingAndAHideRightAfterWritesTheEmptyNote)
{
    showSettled();
    type(QStringLiteral("draft"));
    scheduler.advance(1);
    EXPECT_EQ(file(), QStringLiteral(R"({"text":"draft"})"));
    view().clearButton().click();
    EXPECT_EQ(view().editor().text(), QString());
    EXPECT_TRUE(view().placeholder().isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    panel.hide(true);
    EXPECT_EQ(file(), QStringLiteral(R"({"text":""})"));
}

TEST_F(ScratchpadPanelTest, EscapeHidesSavesAndGivesFocusBackWithoutReachingTheEditor)
{
    showSettled();
    type(QStringLiteral("kept"));
    view().editor().setFocus();
    press(Qt::Key_Escape);
    EXPECT_EQ(file(), QStringLiteral(R"({"text":"kept"})")) << "written at once";
    EXPECT_EQ(view().editor().text(), QStringLiteral("kept"));
    scheduler.advance(0.3);
    EXPECT_FALSE(panel.isVisible());
    EXPECT_EQ(focusReturns, 1);
    EXPECT_FALSE(panel.interaction().isActive());
}

TEST_F(ScratchpadPanelTest, AQuickHideAndShowKeepsThePanelAndAnUntouchedNoteIsNotWrittenAtEveryHide)
{
    showSettled();
    panel.hide(true);
    scheduler.advance(0.1);
    panel.show();
    scheduler.advance(1);
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(focusReturns, 0);

    type(QStringLiteral("once"));
    panel.hide(false);
    EXPECT_EQ(file(), QStringLiteral(R"({"text":"once"})")) << "a change is written at the hide";
    scheduler.advance(1);
    QFile::remove(AppPaths::scratchpadFile());
    panel.hide(false); // another tool's toggle
    panel.hide(false);
    EXPECT_FALSE(QFile::exists(AppPaths::scratchpadFile())) << "the untouched note is not written again";
    EXPECT_EQ(scheduler.pendingCount(), 0u) << "nothing runs while the panel is hidden";
}

TEST_F(ScratchpadPanelTest, UndoTakesBackTypingAndTheNoteFollows)
{
    showSettled();
    type(QStringLiteral("draft"));
    ASSERT_EQ(panel.store().text(), QStringLiteral("draft"));
    QTest::keyClick(&view().editor(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_NE(view().editor().text(), QStringLiteral("draft"));
    EXPECT_EQ(panel.store().text(), view().editor().text());
    QTest::keyClick(&view().editor(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(panel.store().text(), QStringLiteral("draft"));
}

// A note of megabytes on one line: the editor lays out only the rows in view, a letter typed at
// its end goes in there, and the count and the file follow.
TEST_F(ScratchpadPanelTest, ANoteOfMegabytesOnOneLineIsEditedWhole)
{
    const QString line = QStringLiteral("{\"key\":12345,\"name\":\"value\"},").repeated(200'000);
    panel.store().setText(line);
    showSettled();
    WrapTextEdit &editor = view().editor();
    EXPECT_EQ(editor.text().size(), line.size());
    EXPECT_GT(editor.wrapLayout().rowCount(), 10'000);
    editor.select(line.size(), line.size());
    type(QStringLiteral("x"));
    scheduler.runPending();
    QCoreApplication::processEvents();
    EXPECT_LT(editor.paintedRows().second - editor.paintedRows().first, 100) << "rows out of view were drawn";
    EXPECT_EQ(panel.store().text(), line + QStringLiteral("x"));
    EXPECT_EQ(view().count().text(), QStringLiteral("%1 characters").arg(line.size() + 1));
    panel.hide(false);
    EXPECT_EQ(file(), QString::fromUtf8(ScratchpadDoc::encode(line + QStringLiteral("x"))));
}
