#include "App/AppCoordinator.h"
#include "App/MenuBarController.h"
#include "App/MenuContent.h"
#include "App/MenuRow.h"
#include "DAVev/Core/L10n.h"
#include "DAVev/Core/LocalizationManager.h"
#include "DAVev/Core/LoginItemManager.h"
#include "DAVev/Launcher/PanelController.h"
#include "DAVev/Panel/BrandIcon.h"
#include "tests/App/CoordinatorHarness.h"
#include "tests/Support/FakeTrayHostWatcher.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ManualScheduler.h"
#include "tests/Support/QtPrinters.h"
#include "tests/Support/Snapshot.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace tavrix;
using test::CoordinatorHarness;

namespace {

bool isRed(QRgb pixel)
{
    return qAlpha(pixel) > 200 && qRed(pixel) > 200 && qGreen(pixel) < 100 && qBlue(pixel) < 100;
}

bool hasRed(const QImage &image, const QRect &area)
{
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (isRed(image.pixel(x, y)))
                return true;
        }
    }
    return false;
}

// The card of a coordinator's status item, with the commands' calls journalled.
struct Card {
    CoordinatorHarness harness;
    AppCoordinator coordinator{harness.services()};
    QStringList journal;
    std::unique_ptr<MenuContent> content;

    Card()
    {
        content = std::make_unique<MenuContent>(
            MenuContent::Commands{
                .togglePanel = [this] { journal << "togglePanel"; },
                .openSettings = [this] { journal << "openSettings"; },
                .checkForUpdates = [this] { journal << "checkForUpdates"; },
                .showFeedback = [this] { journal << "showFeedback"; },
                .quit = [this] { journal << "quit"; },
            },
            coordinator.loginItem(), coordinator.updater(), LocalizationManager::shared(), harness.scheduler,
            [this] { journal << "dismiss"; });
    }

    MenuRow *row(const QString &icon) const
    {
        for (MenuRow *candidate : content->rows()) {
            if (candidate->model().icon == icon)
                return candidate;
        }
        return nullptr;
    }
};

} // namespace

TEST(MenuContent, ListsItsRowsAndLeavesTheUpdateRowOutWhileTheUpdaterIsStopped)
{
    const QStringList allKeys{"menu.togglePanel", "menu.settings", "menu.checkUpdates", "menu.launchAtLogin",
                              "menu.feedback", "menu.quit"};
    struct Case {
        QString key;
        QStringList icons;
    };
    const Case cases[] = {
        {"test-key", {"macwindow", "gearshape", "arrow.down.circle", "power", "exclamationmark.bubble", "xmark.circle"}},
        {"REPLACE_WITH_KEY", {"macwindow", "gearshape", "power", "exclamationmark.bubble", "xmark.circle"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        CoordinatorHarness harness({{"TavrixUpdatePublicKey", c.key}});
        AppCoordinator coordinator(harness.services());
        MenuContent content({}, coordinator.loginItem(), coordinator.updater(), LocalizationManager::shared(),
                            harness.scheduler, {});
        QStringList icons, titles;
        for (const MenuRow *row : content.rows()) {
            icons << row->model().icon;
            titles << row->model().title;
            EXPECT_EQ(row->model().destructive, row->model().icon == "xmark.circle");
        }
        EXPECT_EQ(icons, c.icons);
        EXPECT_EQ(content.dividerCount(), 2);
        EXPECT_EQ(titles.front(), "Show/Hide Launcher");
        EXPECT_EQ(titles.back(), "Quit Tavrix");
        EXPECT_EQ(content.width(), MenuContent::cardWidth);
        test::Snapshot::of(content, "MenuContent-" + QString::number(icons.size()) + "rows");
    }
}

TEST(MenuContent, RowsCloseTheCardThenActExceptLaunchAtLoginAndQuit)
{
    struct Case {
        QString icon;
        QStringList atOnce;
        QStringList afterwards;
    };
    const Case cases[] = {
        {"macwindow", {"dismiss"}, {"dismiss", "togglePanel"}},
        {"gearshape", {"dismiss"}, {"dismiss", "openSettings"}},
        {"arrow.down.circle", {"dismiss"}, {"dismiss", "checkForUpdates"}},
        {"exclamationmark.bubble", {"dismiss"}, {"dismiss", "showFeedback"}},
        {"xmark.circle", {"quit"}, {"quit"}},
        {"power", {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.icon.toStdString());
        Card card;
        MenuRow *row = card.row(c.icon);
        ASSERT_NE(row, nullptr);
        row->click();
        EXPECT_EQ(card.journal, c.atOnce);
        card.harness.scheduler.runPending();
        EXPECT_EQ(card.journal, c.afterwards);
    }
}

TEST(MenuContent, LaunchAtLoginSwitchesAtOnceAndItsCheckMarkFollows)
{
    Card card;
    MenuRow *row = card.row("power");
    EXPECT_EQ(row->model().checked, std::optional<bool>(false));
    row->click();
    EXPECT_TRUE(card.coordinator.loginItem().isEnabled());
    EXPECT_EQ(row->model().checked, std::optional<bool>(true));
    row->click();
    EXPECT_EQ(row->model().checked, std::optional<bool>(false));
    EXPECT_TRUE(card.journal.isEmpty());
}

TEST(MenuContent, TheUpdateRowShowsItsDotWhileAnUpdateIsAvailable)
{
    Card card;
    MenuRow *row = card.row("arrow.down.circle");
    EXPECT_FALSE(row->model().badge);
    EXPECT_EQ(row->accessibleName(), "Check for Updates…");
    card.harness.updater->delegate.didFindValidUpdate({});
    EXPECT_TRUE(row->model().badge);
    EXPECT_EQ(row->accessibleName(), "Check for Updates…, update available");
    card.harness.scheduler.advance(MenuRow::badgeDuration);
    EXPECT_DOUBLE_EQ(row->badgeProgress(), 1);
    const QImage image = test::Snapshot::of(*card.content, "MenuContent-updateAvailable");
    EXPECT_TRUE(hasRed(image, row->geometry()));
}

TEST(MenuRow, TheDotGrowsAndShrinksUnlessMotionIsReduced)
{
    test::ManualScheduler scheduler;
    bool reduce = false;
    MenuRow row({"arrow.down.circle", "Updates", std::nullopt, false, false}, scheduler, [&] { return reduce; });
    row.setBadge(true);
    EXPECT_DOUBLE_EQ(row.badgeProgress(), 0);
    scheduler.advance(MenuRow::badgeDuration / 2);
    EXPECT_GT(row.badgeProgress(), 0.5); // ease-out: more than half way at half time
    EXPECT_LT(row.badgeProgress(), 1);
    scheduler.advance(MenuRow::badgeDuration);
    EXPECT_DOUBLE_EQ(row.badgeProgress(), 1);

    reduce = true;
    row.setBadge(false);
    EXPECT_DOUBLE_EQ(row.badgeProgress(), 0);
}

TEST(MenuRow, ACheckedRowShowsOnlyItsCheckMark)
{
    test::ManualScheduler scheduler;
    MenuRow row({"power", "Launch", true, true, false}, scheduler, [] { return true; });
    row.resize(198, row.sizeHint().height());
    EXPECT_FALSE(hasRed(row.grab().toImage(), QRect(QPoint(0, 0), row.size())));
    row.setChecked(false);
    EXPECT_TRUE(hasRed(row.grab().toImage(), QRect(QPoint(0, 0), row.size())));
}

TEST(MenuContent, ChangingTheLanguageRetitlesEveryRow)
{
    Card card;
    LocalizationManager::shared().set(AppLanguage::zhHans);
    QStringList titles;
    for (const MenuRow *row : card.content->rows())
        titles << row->model().title;
    LocalizationManager::shared().set(AppLanguage::en);
    EXPECT_EQ(titles.front(), "显示/隐藏启动器");
    EXPECT_EQ(titles.back(), "退出 Tavrix");
    EXPECT_EQ(card.content->rows().front()->model().title, "Show/Hide Launcher");
}

// The card is as wide as its longest title needs, in the language chosen after it was made too.
TEST(MenuContent, EveryTitleFitsItsRowInEveryLanguage)
{
    Card card;
    for (const AppLanguage language : AppLanguages::allCases()) {
        if (language == AppLanguage::system)
            continue;
        LocalizationManager::shared().set(language);
        for (const MenuRow *row : card.content->rows()) {
            EXPECT_LE(row->minimumSizeHint().width(), row->width())
                << AppLanguages::rawValue(language).toStdString() << ": " << row->model().title.toStdString();
            EXPECT_EQ(row->width() + 12, card.content->width());
        }
    }
    LocalizationManager::shared().set(AppLanguage::de);
    test::Snapshot::of(*card.content, "MenuContent-de");
    LocalizationManager::shared().set(AppLanguage::en);
    EXPECT_EQ(card.content->width(), MenuContent::cardWidth) << "English keeps the card's own width";
}

TEST(MenuBarController, RoutesClicksBetweenTheLauncherAndTheCard)
{
    struct Step {
        QSystemTrayIcon::ActivationReason reason;
        Qt::KeyboardModifiers modifiers;
        bool menuShown;
        int leftClicks;
    };
    const std::vector<Step> script{
        {QSystemTrayIcon::Trigger, Qt::NoModifier, false, 1},
        {QSystemTrayIcon::Context, Qt::NoModifier, true, 1},
        {QSystemTrayIcon::Context, Qt::NoModifier, false, 1},
        {QSystemTrayIcon::Trigger, Qt::ControlModifier, true, 1},
        // A left click with the card open closes it and toggles the launcher in the same click.
        {QSystemTrayIcon::Trigger, Qt::NoModifier, false, 2},
        {QSystemTrayIcon::Trigger, Qt::ControlModifier, true, 2},
        {QSystemTrayIcon::Trigger, Qt::ControlModifier, false, 2},
        {QSystemTrayIcon::MiddleClick, Qt::NoModifier, false, 2},
    };
    int leftClicks = 0;
    test::ManualScheduler scheduler;
    test::FakeTrayHostWatcher tray;
    MenuBarController controller(BrandIcon::menuBarTvImage(18), [&] { ++leftClicks; },
                                 [](std::function<void()>) { return new QWidget; }, tray, scheduler);
    for (size_t i = 0; i < script.size(); ++i) {
        SCOPED_TRACE(i);
        controller.handleClick(script[i].reason, script[i].modifiers);
        EXPECT_EQ(controller.isMenuShown(), script[i].menuShown);
        EXPECT_EQ(leftClicks, script[i].leftClicks);
    }
}

// The card's rows cost a start nothing: they are made when the card first opens, once.
TEST(MenuBarController, MakesTheCardsContentWhenTheCardFirstOpens)
{
    test::ManualScheduler scheduler;
    test::FakeTrayHostWatcher tray;
    int made = 0;
    std::function<void()> dismiss;
    MenuBarController controller(BrandIcon::menuBarTvImage(18), {},
                                 [&](std::function<void()> close) {
                                     ++made;
                                     dismiss = std::move(close);
                                     return new QWidget;
                                 },
                                 tray, scheduler);
    EXPECT_EQ(made, 0) << "the content was made before the card opened";
    controller.toggleMenu();
    ASSERT_EQ(made, 1);
    EXPECT_TRUE(controller.isMenuShown());
    dismiss();
    EXPECT_FALSE(controller.isMenuShown()) << "the content's dismiss does not close the card";
    controller.toggleMenu();
    controller.toggleMenu();
    EXPECT_EQ(made, 1) << "the content was made again";
}

// The press that closes the open card is not kept from the tray: the tray reports the click
// on the item, and a left click there also toggles the launcher, while a right click (or
// Control with a left click) only closes the card it had opened.
TEST(MenuBarController, TheClickThatClosesTheCardAlsoDoesWhatAClickOnTheItemDoes)
{
    test::ManualScheduler scheduler;
    test::FakeTrayHostWatcher tray;
    int leftClicks = 0;
    MenuBarController controller(BrandIcon::menuBarTvImage(18), [&] { ++leftClicks; },
                                 [](std::function<void()>) { return new QWidget; }, tray, scheduler);
    EXPECT_FALSE(controller.popover().testAttribute(Qt::WA_NoMouseReplay)) << "the press must reach the tray";
    struct Case {
        Qt::MouseButton button;
        QSystemTrayIcon::ActivationReason reason;
        Qt::KeyboardModifiers modifiers;
        int leftClicks;
    };
    const Case cases[] = {
        {Qt::LeftButton, QSystemTrayIcon::Trigger, Qt::NoModifier, 1},
        {Qt::RightButton, QSystemTrayIcon::Context, Qt::NoModifier, 0},
        {Qt::LeftButton, QSystemTrayIcon::Trigger, Qt::ControlModifier, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.reason));
        leftClicks = 0;
        controller.toggleMenu();
        ASSERT_TRUE(controller.isMenuShown());
        QTest::mousePress(&controller.popover(), c.button, c.modifiers, QPoint(-5, -5));
        ASSERT_FALSE(controller.isMenuShown()) << "a press outside closes the card";
        scheduler.advance(0.1);
        controller.handleClick(c.reason, c.modifiers);
        EXPECT_FALSE(controller.isMenuShown());
        EXPECT_EQ(leftClicks, c.leftClicks);
        scheduler.advance(MenuBarController::closingClickWindow);
    }
    controller.handleClick(QSystemTrayIcon::Context, Qt::NoModifier);
    EXPECT_TRUE(controller.isMenuShown()) << "a later right click opens the card again";
}

TEST(MenuBarController, TheCardsDismissClosesIt)
{
    std::function<void()> dismiss;
    test::ManualScheduler scheduler;
    test::FakeTrayHostWatcher tray;
    MenuBarController controller(
        BrandIcon::menuBarTvImage(18), {},
        [&](std::function<void()> given) {
            dismiss = std::move(given);
            return new QWidget;
        },
        tray, scheduler);
    controller.toggleMenu();
    ASSERT_TRUE(controller.isMenuShown());
    dismiss();
    EXPECT_FALSE(controller.isMenuShown());
}

// Desktops start their panel and their autostart entries in any order: the item waits for a
// tray, is made for the first that comes, and registers again with every later one.
TEST(MenuBarController, TheItemWaitsForATrayAndIsOfferedToEveryTrayThatComes)
{
    const QStringList noTray{"app: no system tray on this desktop: the status item is not shown; double-tap Alt to "
                             "open the launcher"};
    test::LogCapture log;
    test::ManualScheduler scheduler;
    test::FakeTrayHostWatcher tray(false, false);
    int leftClicks = 0;
    MenuBarController controller(BrandIcon::menuBarTvImage(18), [&] { ++leftClicks; },
                                 [](std::function<void()>) { return new QWidget; }, tray, scheduler);
    EXPECT_TRUE(log.lines(Log::Level::event).isEmpty()) << "nothing is said before the desktop has answered";

    tray.settle(false);
    EXPECT_EQ(log.lines(Log::Level::event), noTray);
    EXPECT_EQ(controller.statusItem(), nullptr) << "no item is made while there is no tray";
    controller.handleClick(QSystemTrayIcon::Trigger, Qt::NoModifier);
    EXPECT_EQ(leftClicks, 1);
    controller.setBadgeShown(true);

    tray.hostComes();
    QSystemTrayIcon *item = controller.statusItem();
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isVisible());
    EXPECT_FALSE(item->icon().isMask()) << "the item carries the dot set before the tray came";
    EXPECT_EQ(item->toolTip(), "Tavrix");

    tray.hostGoes();
    tray.hostComes();
    EXPECT_EQ(controller.statusItem(), item) << "the same item registers with the tray that came back";
    EXPECT_TRUE(item->isVisible());
    EXPECT_EQ(log.lines(Log::Level::event), noTray) << "the missing tray is said once";
}

TEST(MenuBarController, ATrayThereAtStartGetsTheItemAtOnceAndNothingIsLogged)
{
    test::LogCapture log;
    test::ManualScheduler scheduler;
    test::FakeTrayHostWatcher tray(true, false);
    MenuBarController controller(BrandIcon::menuBarTvImage(18), {}, [](std::function<void()>) { return new QWidget; },
                                 tray, scheduler);
    EXPECT_EQ(controller.statusItem(), nullptr);
    tray.settle(true);
    ASSERT_NE(controller.statusItem(), nullptr);
    EXPECT_TRUE(controller.statusItem()->isVisible());
    EXPECT_TRUE(controller.statusItem()->icon().isMask());
    EXPECT_TRUE(log.lines(Log::Level::event).isEmpty());
}

TEST(MenuBarController, TheStatusImageCarriesTheDotInItsTopRightCorner)
{
    const QImage glyph = BrandIcon::menuBarTvImage(18);
    ASSERT_EQ(glyph.size(), QSize(22, 18));
    const QImage plain = MenuBarController::statusImage(glyph, false, Qt::white);
    const QImage badged = MenuBarController::statusImage(glyph, true, Qt::white);
    const QRect dot(22 - 1 - 6, 2, 6, 6);
    EXPECT_FALSE(hasRed(plain, plain.rect()));
    EXPECT_TRUE(isRed(badged.pixel(dot.center())));
    EXPECT_FALSE(hasRed(badged, QRect(0, dot.bottom() + 2, 22, 18 - dot.bottom() - 2)));
    test::Snapshot::keep(badged.scaled(88, 72), "MenuBarController-badge");
}

TEST(MenuBarController, TheGlyphTakesTheInkItIsGiven)
{
    const QImage glyph = BrandIcon::menuBarTvImage(18);
    for (const QColor ink : {QColor(Qt::white), QColor(Qt::black)}) {
        const QImage image = MenuBarController::statusImage(glyph, false, ink);
        int inked = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                if (pixel.alpha() == 255) {
                    EXPECT_EQ(pixel.rgb(), ink.rgb());
                    ++inked;
                }
                EXPECT_EQ(pixel.alpha(), glyph.pixelColor(x, y).alpha()) << "the shape stays";
            }
        }
        EXPECT_GT(inked, 0);
    }
}

TEST(AppCoordinator, TheStatusItemsDotFollowsTheUpdater)
{
    CoordinatorHarness harness;
    AppCoordinator coordinator(harness.services());
    coordinator.installMenuBar();
    ASSERT_NE(coordinator.menuBar(), nullptr);
    EXPECT_FALSE(coordinator.menuBar()->isBadgeShown());
    harness.updater->delegate.didFindValidUpdate({});
    EXPECT_TRUE(coordinator.menuBar()->isBadgeShown());
    harness.updater->delegate.didNotFindUpdate();
    EXPECT_FALSE(coordinator.menuBar()->isBadgeShown());
}

TEST(AppCoordinator, TheMenusRowsReachTheCoordinator)
{
    CoordinatorHarness harness;
    AppCoordinator coordinator(harness.services());
    coordinator.installMenuBar();
    const auto clickRow = [&](int index) {
        coordinator.menuBar()->toggleMenu();
        auto *content = coordinator.menuBar()->popover().findChild<MenuContent *>();
        ASSERT_NE(content, nullptr);
        content->rows()[index]->click();
        harness.scheduler.advance(1);
    };

    clickRow(0); // the launcher
    EXPECT_TRUE(coordinator.panel().isVisible());

    clickRow(1); // settings
    ASSERT_NE(coordinator.panel().settingsWindow(), nullptr);
    EXPECT_TRUE(coordinator.panel().settingsWindow()->isVisible());

    clickRow(2); // update check
    EXPECT_FALSE(coordinator.menuBar()->isMenuShown());
    EXPECT_EQ(harness.updater->silentChecks, 1);
    EXPECT_TRUE(coordinator.updater().userInitiated());

    clickRow(4); // feedback
    EXPECT_EQ(harness.workspace.journal, QStringList{"open url https://support.example/?cs=1"});

    clickRow(5); // quit
    EXPECT_EQ(harness.quits, 1);
}
