#include "DAVev/Clipboard/ClipHistoryList.h"
#include "DAVev/Clipboard/ClipRow.h"
#include "DAVev/Clipboard/ClipThumbnails.h"
#include "DAVev/Clipboard/ClipboardController.h"
#include "DAVev/Clipboard/ClipboardHistoryPanelController.h"
#include "DAVev/Clipboard/ClipboardHistoryView.h"
#include "DAVev/Clipboard/ClipboardStore.h"
#include "DAVev/Core/AppPaths.h"
#include "DAVev/Panel/PanelEmptyState.h"
#include "DAVev/Panel/PanelMenu.h"
#include "DAVev/Panel/ThemeStore.h"
#include "Platform/Runtime/Preferences.h"
#include "tests/Clipboard/ClipboardFixtures.h"
#include "tests/Support/FakeActiveApplicationWatcher.h"
#include "tests/Support/FakeKeystrokePoster.h"
#include "tests/Support/FakePasteboard.h"
#include "tests/Support/FakeScreens.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ManualScheduler.h"
#include "tests/Support/QtPrinters.h"
#include "tests/Support/Snapshot.h"

#include <QAbstractButton>
#include <QMenu>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace tavrix;
using tavrix::platform::Pasteboard;
using tavrix::platform::Preferences;
using tavrix::test::FakeActiveApplicationWatcher;
using tavrix::test::FakeKeystrokePoster;
using tavrix::test::FakePasteboard;
using tavrix::test::FakeScreens;
using tavrix::test::LogCapture;
using tavrix::test::ManualScheduler;
using tavrix::test::Snapshot;
namespace fixtures = tavrix::test::clipboard;

namespace {

class ClipboardHistoryPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clipboard.start();
    }

    // Texts copied oldest first, so the last one is on top.
    void copy(const QStringList &texts)
    {
        for (const QString &text : texts) {
            pasteboard.copyText(text);
            scheduler.runPending();
        }
    }
    void copyImage(QSize size, QColor colour)
    {
        pasteboard.copy({{Pasteboard::png, fixtures::png(size, colour)}});
        scheduler.runPending();
    }
    void showSettled()
    {
        panel.show();
        scheduler.advance(1);
        QCoreApplication::processEvents();
    }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(panel.window()->windowHandle(), key, modifiers);
    }
    QString selected()
    {
        const auto item = panel.model().currentItem();
        return item ? item->preview : QStringLiteral("none");
    }
    ClipboardHistoryView &view() { return *panel.view(); }
    ClipHistoryList &list() { return view().list(); }
    QUuid idOf(const QString &preview)
    {
        for (const ClipboardItem &item : clipboard.store().items())
            if (item.preview == preview)
                return item.id;
        return {};
    }
    void clickRow(const QString &preview)
    {
        const QRect row = list().visualRect(list().model()->index(list().lineOf(idOf(preview)), 0));
        QTest::mouseClick(list().viewport(), Qt::LeftButton, {}, row.center());
    }

    ManualScheduler scheduler;
    FakePasteboard pasteboard;
    Preferences defaults{Preferences::defaultPath()};
    FakeKeystrokePoster keystrokes;
    FakeActiveApplicationWatcher applications;
    ClipboardController clipboard{20, {pasteboard, defaults, scheduler, keystrokes, applications, {}, platform::SerialQueue::Mode::synchronous}};
    ThemeStore themeStore{defaults};
    FakeScreens screens{QRect(0, 0, 1440, 900)};
    LogCapture log;
    int focusReturns = 0;
    QStringList toasts;
    ClipboardHistoryPanelController panel{
        clipboard, themeStore,
        ClipboardHistoryPanelController::Services{
            scheduler, screens, [this] { return std::function<void()>([this] { ++focusReturns; }); },
            [this](const QString &text, const QString &symbol) { toasts << text + QStringLiteral(" | ") + symbol; },
            platform::SerialQueue::Mode::synchronous}};
};

} // namespace

TEST_F(ClipboardHistoryPanelTest, ShowsTheFirstPinnedRecordOnAScaledWindow)
{
    copy({QStringLiteral("old"), QStringLiteral("pinned"), QStringLiteral("new")});
    clipboard.store().togglePin(idOf(QStringLiteral("pinned")));
    showSettled();
    EXPECT_EQ(log.events(), QStringList{QStringLiteral("clip: history show")});
    EXPECT_EQ(panel.window()->size(), QSize(504, 608));
    EXPECT_EQ(panel.interaction().id(), QStringLiteral("panel.clipboard"));
    EXPECT_EQ(selected(), QStringLiteral("pinned"));
    QStringList titles;
    for (const ClipHistoryList::Line &line : list().lines())
        titles << line.title.value_or(line.item.preview);
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Pinned"), QStringLiteral("pinned"), QStringLiteral("Recent"), QStringLiteral("new"),
                                   QStringLiteral("old")}));

    clipboard.store().togglePin(idOf(QStringLiteral("pinned")));
    EXPECT_EQ(list().lines().size(), 3) << "no section titles without pinned records";
}

TEST_F(ClipboardHistoryPanelTest, KeysMoveFilterDeleteAndChooseWhateverModifiersAreHeld)
{
    copy({QStringLiteral("c"), QStringLiteral("b"), QStringLiteral("a")});
    copyImage(QSize(5, 5), Qt::green);
    showSettled();
    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QString selected;
    };
    const Step steps[] = {
        {Qt::Key_Down, Qt::ShiftModifier, QStringLiteral("a")},  {Qt::Key_Down, Qt::NoModifier, QStringLiteral("b")},
        {Qt::Key_Up, Qt::AltModifier, QStringLiteral("a")},     {Qt::Key_Right, Qt::NoModifier, QStringLiteral("a")},
        {Qt::Key_Right, Qt::NoModifier, QStringLiteral("Image 5 × 5")}, {Qt::Key_Left, Qt::NoModifier, QStringLiteral("a")},
        {Qt::Key_Delete, Qt::NoModifier, QStringLiteral("b")},  {Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("c")},
    };
    for (const Step &step : steps) {
        press(step.key, step.modifiers);
        EXPECT_EQ(selected(), step.selected) << QKeySequence(step.key).toString().toStdString();
    }
    EXPECT_EQ(panel.model().category(), ClipCategory::text);

    press(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(pasteboard.text(), QStringLiteral("c"));
    EXPECT_TRUE(log.events().contains(QStringLiteral("clip: history choose text")));
    EXPECT_FALSE(panel.interaction().isActive());
    scheduler.advance(0.24);
    EXPECT_FALSE(panel.isVisible());
    EXPECT_EQ(focusReturns, 1);
    EXPECT_EQ(keystrokes.pastes, 0) << "the panel never pastes";
}

TEST_F(ClipboardHistoryPanelTest, AnEmptyHistoryTakesTheKeysAndChangesNothing)
{
    showSettled();
    for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_Return, Qt::Key_Delete}) {
        press(key);
        EXPECT_EQ(selected(), QStringLiteral("none"));
    }
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(pasteboard.writes, 0);
    ASSERT_TRUE(view().shownEmptyState());
    EXPECT_FALSE(view().clearButton().isVisible());
    const auto texts = [&] {
        QStringList out;
        for (const QLabel *label : view().shownEmptyState()->findChildren<QLabel *>())
            out << label->text();
        return out;
    };
    EXPECT_TRUE(texts().contains(QStringLiteral("Nothing copied yet")));
    press(Qt::Key_Left);
    EXPECT_TRUE(texts().contains(QStringLiteral("No images copied yet")));
}

TEST_F(ClipboardHistoryPanelTest, AClickChoosesItsRowEvenWhenAnotherIsSelected)
{
    copy({QStringLiteral("second"), QStringLiteral("first")});
    showSettled();
    ASSERT_EQ(selected(), QStringLiteral("first"));
    clickRow(QStringLiteral("second"));
    EXPECT_EQ(pasteboard.text(), QStringLiteral("second"));
    EXPECT_EQ(clipboard.store().items().front().preview, QStringLiteral("second"));
    EXPECT_FALSE(panel.interaction().isActive());
}

TEST_F(ClipboardHistoryPanelTest, ASelectionMovedOffScreenIsCentred)
{
    QStringList texts;
    for (int i = 19; i >= 0; --i)
        texts << QStringLiteral("record %1").arg(i);
    copy(texts);
    showSettled();
    EXPECT_EQ(list().verticalScrollBar()->value(), 0);
    for (int i = 0; i < 12; ++i)
        press(Qt::Key_Down);
    ASSERT_EQ(selected(), QStringLiteral("record 12"));
    const QRect row = list().visualRect(list().model()->index(list().lineOf(idOf(selected())), 0));
    EXPECT_GT(list().verticalScrollBar()->value(), 0);
    EXPECT_NEAR(row.center().y(), list().viewport()->height() / 2, row.height());
}

TEST_F(ClipboardHistoryPanelTest, ClearArmsThenClearsWithinThreeSecondsAndSelectsThePinnedRecord)
{
    copy({QStringLiteral("keep"), QStringLiteral("drop")});
    copyImage(QSize(3, 3), Qt::red);
    clipboard.store().togglePin(idOf(QStringLiteral("keep")));
    showSettled();
    QAbstractButton &clear = view().clearButton();
    ASSERT_TRUE(clear.isVisible());
    press(Qt::Key_Right);
    ASSERT_EQ(panel.model().category(), ClipCategory::text);

    clear.click();
    EXPECT_TRUE(view().isConfirmingClear());
    scheduler.advance(3);
    EXPECT_FALSE(view().isConfirmingClear()) << "the confirmation lasts 3 s";
    clear.click();
    EXPECT_EQ(clipboard.store().items().size(), 3) << "after 3 s a press only arms again";
    scheduler.advance(2.9);
    clear.click();
    EXPECT_FALSE(view().isConfirmingClear());
    ASSERT_EQ(clipboard.store().items().size(), 1) << "both kinds are cleared whatever the filter";
    EXPECT_EQ(selected(), QStringLiteral("keep"));
    EXPECT_FALSE(clear.isVisible()) << "nothing left to clear";
}

TEST_F(ClipboardHistoryPanelTest, TheRowMenuPinsAndDeletes)
{
    copy({QStringLiteral("b"), QStringLiteral("a")});
    showSettled();
    const ClipboardItem first = clipboard.store().items().front();
    std::unique_ptr<QMenu> menu = list().menuFor(first);
    EXPECT_NE(qobject_cast<PanelMenu *>(menu.get()), nullptr) << "the menu is in the panels' look, not the desktop's";
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions().at(0)->text(), QStringLiteral("Pin"));
    menu->actions().at(0)->trigger();
    EXPECT_TRUE(clipboard.store().items().front().pinned);
    EXPECT_EQ(list().menuFor(clipboard.store().items().front())->actions().at(0)->text(), QStringLiteral("Unpin"));
    EXPECT_EQ(selected(), QStringLiteral("a")) << "the selection stays on the record";

    list().menuFor(clipboard.store().items().front())->actions().at(1)->trigger();
    EXPECT_EQ(clipboard.store().items().size(), 1);
    EXPECT_EQ(selected(), QStringLiteral("b"));
}

TEST_F(ClipboardHistoryPanelTest, AFailedChooseClosesToastsAndLogsTheKindOnly)
{
    copyImage(QSize(4, 4), Qt::red);
    copy({QStringLiteral("on the clipboard")});
    const ClipboardItem image = clipboard.store().items().back();
    QFile::remove(AppPaths::clipboardBlobsDirectory() + '/' + *image.imageFileName);
    showSettled();
    press(Qt::Key_Down);
    press(Qt::Key_Return);
    EXPECT_EQ(pasteboard.text(), QStringLiteral("on the clipboard"));
    EXPECT_EQ(clipboard.store().items().front().preview, QStringLiteral("on the clipboard")) << "not promoted";
    EXPECT_FALSE(panel.interaction().isActive());
    EXPECT_TRUE(log.events().contains(QStringLiteral("clip: history choose image")));
    EXPECT_EQ(log.lines(Log::Level::error),
              QStringList{QStringLiteral("clip: history choose failed: the image record's file is missing or unreadable")});
    EXPECT_EQ(toasts, QStringList{QStringLiteral("This record can no longer be copied: its file is missing or unreadable. | "
                                                 "exclamationmark.triangle.fill")});
}

TEST_F(ClipboardHistoryPanelTest, ThumbnailsAreDecodedAwayFillTheirBoxAndAreKeptPerRecord)
{
    copyImage(QSize(400, 100), Qt::blue);
    const ClipboardItem item = clipboard.store().items().front();
    ClipThumbnails thumbnails(clipboard.store(), scheduler, platform::SerialQueue::Mode::synchronous);
    EXPECT_TRUE(thumbnails.thumbnail(item, ClipRow::thumbnailSize, 2).isNull()) << "loading";
    scheduler.runPending();
    const QImage thumbnail = thumbnails.thumbnail(item, ClipRow::thumbnailSize, 2);
    EXPECT_EQ(thumbnail.size(), QSize(104, 76));
    EXPECT_EQ(thumbnail.devicePixelRatio(), 2);
    EXPECT_EQ(thumbnail.pixelColor(52, 38), QColor(Qt::blue));
    QFile::remove(AppPaths::clipboardBlobsDirectory() + '/' + *item.imageFileName);
    EXPECT_FALSE(thumbnails.thumbnail(item, ClipRow::thumbnailSize, 2).isNull()) << "kept while the panel lives";
    EXPECT_TRUE(ClipThumbnails::fill("garbage", QSize(104, 76)).isNull());
}

TEST(ClipRow, TimesReadAsClockTimeTodayAndWithTheDateOtherwise)
{
    const QDateTime now(QDate(2026, 3, 8), QTime(14, 0));
    struct Case {
        QDateTime created;
        QString label;
    };
    const Case cases[] = {
        {QDateTime(QDate(2026, 3, 8), QTime(9, 5)), QStringLiteral("09:05")},
        {QDateTime(QDate(2026, 3, 7), QTime(23, 59)), QStringLiteral("03-07 23:59")},
        {QDateTime(QDate(2025, 3, 8), QTime(9, 5)), QStringLiteral("03-08 09:05")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ClipRow::timeLabel(c.created, now), c.label);
}

TEST_F(ClipboardHistoryPanelTest, RendersInEveryTheme)
{
    copy({QStringLiteral("A note with enough words to wrap onto a second line of the row and then some more to be cut"),
          QStringLiteral("short")});
    copyImage(QSize(80, 40), QColor(240, 120, 0));
    clipboard.store().togglePin(idOf(QStringLiteral("short")));
    showSettled();
    Snapshot::of(view(), QStringLiteral("clipboard-history-loading")); // the first paint asks for the thumbnails
    scheduler.runPending();
    const QImage content = Snapshot::of(view(), QStringLiteral("clipboard-history-content"));
    const QRect row = list().visualRect(list().model()->index(list().lineOf(idOf(QStringLiteral("Image 80 × 40"))), 0));
    const QPoint thumbnail = list().viewport()->mapTo(&view(), row.topLeft() + QPoint(10 + 26, (row.height() - 4) / 2));
    const QColor picture = content.pixelColor(thumbnail * content.devicePixelRatio());
    EXPECT_GT(picture.red(), 180) << "the picture's thumbnail is drawn";
    EXPECT_LT(picture.blue(), 80);

    for (const PanelTheme theme : panel_theme::allCases()) {
        themeStore.setTheme(theme);
        QCoreApplication::processEvents();
        const QImage shot = Snapshot::of(*panel.window(), QStringLiteral("clipboard-history-") + panel_theme::rawValue(theme));
        EXPECT_EQ(shot.pixelColor(5, 5).alpha(), 0) << "outside the card";
        EXPECT_GT(shot.pixelColor(QPoint(252, 560) * shot.devicePixelRatio()).alpha(), 100) << "the glass";
    }
}
