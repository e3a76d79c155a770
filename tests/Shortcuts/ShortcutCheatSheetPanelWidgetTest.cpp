#include "DAVev/Core/L10n.h"
#include "DAVev/Panel/PanelGlow.h"
#include "DAVev/Panel/PanelPrimaryButton.h"
#include "DAVev/Panel/ThemeStore.h"
#include "DAVev/Shortcuts/GroupCard.h"
#include "DAVev/Shortcuts/ShortcutCheatSheetModel.h"
#include "DAVev/Shortcuts/ShortcutCheatSheetPanelController.h"
#include "DAVev/Shortcuts/ShortcutCheatSheetView.h"
#include "Platform/Runtime/Preferences.h"
#include "tests/Support/FakeAccessibleTree.h"
#include "tests/Support/FakeScreens.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ManualScheduler.h"
#include "tests/Support/QtPrinters.h"
#include "tests/Support/Snapshot.h"
#include "tests/Support/TestHome.h"

#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

using namespace tavrix;
using tavrix::platform::ActiveApplication;
using tavrix::platform::Preferences;
using tavrix::test::FakeAccessibleTree;
using tavrix::test::FakeScreens;
using tavrix::test::LogCapture;
using tavrix::test::ManualScheduler;
using tavrix::test::Snapshot;

namespace {

ShortcutGroup cheatSheetGroup(const QString &title, int entries)
{
    ShortcutGroup group{QUuid::createUuid(), title, {}};
    for (int index = 0; index < entries; ++index)
        group.entries.append({QUuid::createUuid(), QStringLiteral("Command %1").arg(index + 1), QStringLiteral("Ctrl+%1").arg(index % 10)});
    return group;
}

QStringList titles(const QList<ShortcutGroup> &groups)
{
    QStringList out;
    for (const ShortcutGroup &group : groups)
        out << group.title;
    return out;
}

QStringList cardTitles(const QList<GroupCard *> &cards)
{
    QStringList out;
    for (const GroupCard *card : cards)
        out << card->group().title;
    return out;
}

// Counts the key presses that reach a widget.
class KeyCounter : public QObject {
public:
    int presses = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        presses += event->type() == QEvent::KeyPress;
        return false;
    }
};

class CheatSheetPanelTest : public ::testing::Test {
protected:
    void showSettled()
    {
        panel.show();
        scheduler.advance(1);
        QCoreApplication::processEvents();
    }
    ShortcutCheatSheetView &view() { return *panel.view(); }

    ManualScheduler scheduler;
    Preferences defaults{Preferences::defaultPath()};
    ThemeStore themeStore{defaults};
    FakeScreens screens{QRect(0, 0, 1440, 900)};
    FakeAccessibleTree tree;
    std::optional<ActiveApplication> front = ActiveApplication{4242, {}, QStringLiteral("Editor")};
    QList<ShortcutScan> answers;
    QStringList scanned; // "<pid> <name>" per scan
    int focusReturns = 0;
    ShortcutCheatSheetPanelController panel{
        themeStore,
        {
            .host = {scheduler, screens, [this] { return std::function<void()>([this] { ++focusReturns; }); }},
            .tree = tree,
            .target = [this] { return front; },
            .scan =
                [this](qint64 pid, const QString &name, const ShortcutScanner::Bounds &) {
                    scanned << QStringLiteral("%1 %2").arg(pid).arg(name);
                    return answers.isEmpty() ? ShortcutScan::empty(name) : answers.takeFirst();
                },
            .queueMode = platform::SerialQueue::Mode::synchronous,
        }};
};

} // namespace

TEST_F(CheatSheetPanelTest, WithNoRecordedApplicationTheEmptyMessageNamesNoneAndNothingIsScanned)
{
    LogCapture log;
    front.reset();
    showSettled();
    EXPECT_EQ(panel.window()->size(), QSize(760, 580) + QSize(64, 64));
    EXPECT_EQ(log.events().filter(QRegularExpression(QStringLiteral("^shortcuts: "))), QStringList{"shortcuts: show"});
    EXPECT_EQ(view().title(), L("feature.shortcuts"));
    EXPECT_EQ(view().page(), "empty");
    EXPECT_EQ(view().emptyMessage().text(), L("shortcut.none.body", L("shortcut.none.app")));
    EXPECT_EQ(view().emptyHint().text(), L("shortcut.none.hint"));
    EXPECT_TRUE(scanned.isEmpty());
    EXPECT_FALSE(panel.scanInteraction().isActive());
    EXPECT_EQ(panel.interaction().id(), QStringLiteral("panel.shortcutCheatSheet"));
    EXPECT_EQ(panel.scanInteraction().id(), QStringLiteral("shortcuts.scan"));
}

TEST_F(CheatSheetPanelTest, AScanThatOutlivesItsShowIsDroppedAndOnlyTheNextFillsThePanel)
{
    answers = {ShortcutScan::ready(QStringLiteral("Editor"), {cheatSheetGroup(QStringLiteral("First"), 2)}),
               ShortcutScan::ready(QStringLiteral("Editor"), {cheatSheetGroup(QStringLiteral("Second"), 3)})};
    int readyStates = 0;
    QObject::connect(&panel.model(), &ShortcutCheatSheetModel::stateChanged, [&] {
        readyStates += panel.model().state() == ShortcutCheatSheetModel::State::ready;
    });
    panel.show();
    EXPECT_EQ(panel.model().state(), ShortcutCheatSheetModel::State::loading) << "shown loading before the scan's result";
    EXPECT_TRUE(panel.scanInteraction().isActive());
    panel.hide(true);
    EXPECT_FALSE(panel.scanInteraction().isActive());
    panel.show();
    scheduler.advance(1);
    EXPECT_EQ(scanned, (QStringList{"4242 Editor", "4242 Editor"}));
    EXPECT_EQ(readyStates, 1);
    EXPECT_EQ(titles(panel.model().groups()), QStringList{"Second"});
    EXPECT_EQ(view().page(), "ready");
    EXPECT_EQ(view().title(), L("shortcut.appTitle", QStringLiteral("Editor")));
    EXPECT_FALSE(panel.scanInteraction().isActive()) << "the scan completed";
}

TEST_F(CheatSheetPanelTest, HidingAndShowingWithinTheFadeKeepsTheWindowAndTheFocus)
{
    showSettled();
    panel.hide(true);
    scheduler.advance(0.1);
    panel.show();
    scheduler.advance(1);
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(focusReturns, 0);
}

TEST_F(CheatSheetPanelTest, EscapeHidesWithFocusReturnAndNeverReachesTheContent)
{
    showSettled();
    KeyCounter counter;
    view().installEventFilter(&counter);
    QTest::keyClick(panel.window()->windowHandle(), Qt::Key_Escape);
    scheduler.advance(1);
    EXPECT_FALSE(panel.isVisible());
    EXPECT_EQ(focusReturns, 1);
    EXPECT_EQ(counter.presses, 0);
}

TEST_F(CheatSheetPanelTest, GroupsAreBalancedInMenuOrderOverTwoColumns)
{
    struct Case {
        QList<int> sizes;
        QStringList left;
        QStringList right;
    };
    const Case cases[] = {
        {{10, 3, 4}, {"G1"}, {"G2", "G3"}},
        {{5, 5}, {"G1"}, {"G2"}},
        {{7}, {"G1"}, {}},
        {{1, 1, 1, 1}, {"G1", "G3"}, {"G2", "G4"}},
    };
    for (const Case &c : cases) {
        QList<ShortcutGroup> groups;
        for (int size : c.sizes)
            groups << cheatSheetGroup(QStringLiteral("G%1").arg(groups.size() + 1), size);
        const auto columns = ShortcutCheatSheetView::balance(groups);
        EXPECT_EQ(titles(columns[0]), c.left) << c.sizes.size();
        EXPECT_EQ(titles(columns[1]), c.right) << c.sizes.size();
    }

    answers = {ShortcutScan::ready(QStringLiteral("Editor"),
                                   {cheatSheetGroup(QStringLiteral("File"), 10), cheatSheetGroup(QStringLiteral("Edit"), 3),
                                    cheatSheetGroup(QStringLiteral("View"), 4)})};
    showSettled();
    EXPECT_EQ(cardTitles(view().columns()[0]), QStringList{"File"});
    EXPECT_EQ(cardTitles(view().columns()[1]), (QStringList{"Edit", "View"}));
    Snapshot::onDark(*panel.window(), QStringLiteral("shortcut-cheat-sheet-ready"));
}

TEST_F(CheatSheetPanelTest, ALongNameIsCutAtItsTailAndItsKeysStayWhole)
{
    ShortcutGroup group = cheatSheetGroup(QStringLiteral("View"), 1);
    group.entries[0].name = QString(80, QLatin1Char('W'));
    group.entries[0].keys = QStringLiteral("Ctrl+Alt+Shift+PgDown");
    GroupCard card(group);
    card.resize(340, card.height());
    const QRectF chip = card.chipRects().front();
    EXPECT_TRUE(QRectF(card.rect()).contains(chip));
    EXPECT_GE(chip.width(), QFontMetricsF(GroupCard::keysFont()).horizontalAdvance(group.entries[0].keys) + 2 * GroupCard::chipPaddingX);
    EXPECT_TRUE(card.shownName(0).endsWith(QChar(0x2026))) << card.shownName(0).toStdString();
    EXPECT_EQ(card.height(), GroupCard::heightFor(1));
}

TEST_F(CheatSheetPanelTest, APermissionRequestKeepsTheNameAndTheButtonAsksOnceWithoutAScan)
{
    answers = {ShortcutScan::needsPermission(false)};
    showSettled();
    EXPECT_EQ(view().title(), L("shortcut.appTitle", QStringLiteral("Editor")));
    EXPECT_EQ(view().page(), "needsPermission");
    EXPECT_EQ(view().permissionBody().text(), L("shortcut.ax.body"));
    ASSERT_TRUE(view().permissionButton().isVisible());
    Snapshot::onDark(*panel.window(), QStringLiteral("shortcut-cheat-sheet-permission"));
    view().permissionButton().click();
    scheduler.advance(1);
    EXPECT_EQ(tree.enableRequests, QList<bool>{true});
    EXPECT_EQ(view().page(), "needsPermission") << "the request stays until the next show";
    EXPECT_EQ(scanned.size(), 1);

    panel.hide(true);
    scheduler.advance(1);
    answers = {ShortcutScan::ready(QStringLiteral("Editor"), {cheatSheetGroup(QStringLiteral("File"), 2)})};
    showSettled();
    EXPECT_EQ(view().page(), "ready");
}

TEST_F(CheatSheetPanelTest, WithoutAnAccessibilityBusTheBodyNamesThePackageAndThereIsNoButton)
{
    answers = {ShortcutScan::needsPermission(true)};
    showSettled();
    EXPECT_EQ(view().page(), "needsPermission");
    EXPECT_EQ(view().permissionBody().text(), L("shortcut.ax.missing"));
    EXPECT_EQ(view().permissionBody().height(), view().permissionBody().heightForWidth(view().permissionBody().width()));
    EXPECT_GT(view().permissionBody().height(), 1.5 * view().permissionBody().fontMetrics().height());
    EXPECT_FALSE(view().permissionButton().isVisible());
    for (const PanelGlow *glow : view().findChildren<PanelGlow *>())
        EXPECT_FALSE(glow->isVisibleTo(&view())) << "the hidden button's glow stays";
}

TEST_F(CheatSheetPanelTest, AnApplicationThatDidNotAnswerSaysSo)
{
    answers = {ShortcutScan::empty(QStringLiteral("Slow"), true)};
    showSettled();
    EXPECT_EQ(view().page(), "empty");
    EXPECT_EQ(view().title(), L("shortcut.appTitle", QStringLiteral("Slow")));
    EXPECT_EQ(view().emptyMessage().text(), L("shortcut.none.body", QStringLiteral("Slow")));
    EXPECT_EQ(view().emptyHint().text(), L("shortcut.none.noAnswer"));
    // Wrapped texts show every line they need.
    for (QLabel *label : {&view().emptyMessage(), &view().emptyHint()})
        EXPECT_EQ(label->height(), label->heightForWidth(label->width())) << label->text().toStdString();
}

TEST_F(CheatSheetPanelTest, NothingWakesAfterHide)
{
    showSettled();
    panel.hide(true);
    scheduler.advance(1);
    EXPECT_FALSE(panel.isVisible());
    EXPECT_EQ(scheduler.pendingCount(), 0u);
    EXPECT_FALSE(panel.scanInteraction().isActive());
    EXPECT_FALSE(panel.interaction().isActive());
}

TEST_F(CheatSheetPanelTest, TheApplicationIsNamedByItsDesktopEntryElseByItsWindowClass)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/applications");
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile entry(folder + QStringLiteral("/org.example.Writer.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nType=Application\nName=Writer <b>Pro</b>\nExec=writer\n");
    entry.close();
    EXPECT_EQ(ShortcutCheatSheetPanelController::appName(ActiveApplication{7, QStringLiteral("org.example.Writer"), QStringLiteral("writer")}),
              "Writer <b>Pro</b>");
    EXPECT_EQ(ShortcutCheatSheetPanelController::appName(ActiveApplication{7, QStringLiteral("org.example.Missing"), QStringLiteral("Missing")}),
              "Missing");
    EXPECT_EQ(ShortcutCheatSheetPanelController::appName(std::nullopt), "");

    // Names from other programs are shown as they are written.
    front = ActiveApplication{7, QStringLiteral("org.example.Writer"), QStringLiteral("writer")};
    showSettled();
    const auto labels = view().findChildren<QLabel *>();
    const auto title = std::find_if(labels.begin(), labels.end(), [&](const QLabel *label) { return label->text() == view().title(); });
    ASSERT_NE(title, labels.end());
    EXPECT_EQ((*title)->textFormat(), Qt::PlainText);
}
