#include "DAVev/Panel/PanelCardView.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/ScaledPanelChrome.h"
#include "DAVev/Panel/ThemeStore.h"
#include "DAVev/System/Sparkline.h"
#include "DAVev/System/SystemMonitor.h"
#include "DAVev/System/SystemMonitorDetailPages.h"
#include "DAVev/System/SystemMonitorPanelController.h"
#include "DAVev/System/SystemMonitorPieces.h"
#include "Platform/Runtime/Preferences.h"
#include "tests/Support/ChosenLanguage.h"
#include "tests/Support/FakeScreens.h"
#include "tests/Support/FakeWorkspace.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ManualScheduler.h"
#include "tests/Support/QtPrinters.h"
#include "tests/Support/Snapshot.h"
#include "tests/Support/SystemTree.h"
#include "tests/Support/TestHome.h"

#include <QGraphicsProxyWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace tavrix {
namespace {

using Metric = SystemMonitorPanelView::Metric;
using Pages = SystemMonitorDetailPages;
using test::Snapshot;
using test::SystemTree;

class SystemMonitorPanelTest : public ::testing::Test {
protected:
    SystemMonitorPanelTest()
    {
        tree.write("proc/stat", "cpu 0 0 0 0 0 0 0 0\ncpu0 0 0 0 0 0 0 0 0\ncpu1 0 0 0 0 0 0 0 0\n");
        tree.write("proc/meminfo", "MemTotal: 16777216 kB\nMemFree: 4194304 kB\nAnonPages: 6291456 kB\nCached: 2097152 kB\n"
                                   "Unevictable: 1048576 kB\nSwapTotal: 2097152 kB\nSwapFree: 1048576 kB\n");
        tree.write("proc/loadavg", "1.25 1.00 0.75 1/100 1\n");
        tree.write("sys/devices/system/cpu/online", "0-1\n");
        tree.setUptime(90'061);
        tree.addInterface("wlan0", false, true);
        tree.setNetDev({"wlan0 1000 1000"});
        tree.addProcess({.pid = 300, .comm = "firefox", .rssPages = 90'000, .cgroup = "0::/app.slice/app-gnome-firefox-4211.scope"});
        tree.addProcess({.pid = 301, .comm = "Web Content", .rssPages = 40'000, .cgroup = "0::/app.slice/app-gnome-firefox-4211.scope"});
        tree.addProcess({.pid = 400, .comm = "bash", .rssPages = 2'000});
    }

    // The next sample reads the load `percent` on both cores and moved bytes.
    void nextSample(int percent)
    {
        busy += percent;
        idle += 100 - percent;
        const QByteArray line = QByteArray::number(busy) + " 0 0 " + QByteArray::number(idle) + " 0 0 0 0\n";
        tree.write("proc/stat", "cpu " + line + "cpu0 " + line + "cpu1 " + line);
        bytes += 1'500'000;
        tree.setNetDev({"wlan0 " + QByteArray::number(bytes) + " 1000"});
        uptime += 1;
        tree.setUptime(uptime);
    }

    void showSettled()
    {
        panel.show();
        scheduler.advance(0.25);
        QCoreApplication::processEvents();
    }
    SystemMonitorPanelView &view() { return *panel.view(); }
    QPoint centreOf(int card) { return view().cardRect(card).center().toPoint(); }
    QPointF windowCentre() { return QRectF(panel.window()->geometry()).center(); }

    SystemTree tree;
    test::ManualScheduler scheduler;
    test::FakeScreens screens{QRect(0, 0, 1440, 900)};
    test::FakeWorkspace workspace;
    test::LogCapture log;
    test::ChosenLanguage english{QStringLiteral("en")};
    platform::Preferences defaults{platform::Preferences::defaultPath()};
    ThemeStore themeStore{defaults};
    int focusReturns = 0;
    std::uint64_t busy = 0, idle = 0, bytes = 1000;
    double uptime = 90'061;
    SystemMonitorPanelController panel{themeStore,
                                       {scheduler, screens, [this] { return std::function<void()>([this] { ++focusReturns; }); }, &workspace,
                                        tree.root()}};
};

TEST_F(SystemMonitorPanelTest, BeforeTheFirstSampleTheCardsShowZeros)
{
    showSettled();
    EXPECT_EQ(log.events(), QStringList{QStringLiteral("sysmon: panel show")});
    EXPECT_EQ(panel.window()->size(), QSize(384, 364));
    EXPECT_EQ(panel.interaction().id(), QStringLiteral("panel.systemMonitor"));
    const SystemStats &stats = panel.monitor().stats();
    EXPECT_EQ(SystemMonitorPanelView::cardTexts(stats, 0), (QStringList{"CPU", "0", "%", "0 cores"}));
    EXPECT_EQ(SystemMonitorPanelView::cardTexts(stats, 1), (QStringList{"Memory", "0.0", " / 0 GB"}));
    EXPECT_EQ(SystemMonitorPanelView::cardTexts(stats, 2), (QStringList{"Network", "0", "B/s", "0", "B/s"}));
    EXPECT_EQ(SystemMonitorPanelView::cardTexts(stats, 3), (QStringList{"Load", "0.00", "1-minute average"}));
    Snapshot::onDark(view(), QStringLiteral("sysmon-glance-empty"));
}

TEST_F(SystemMonitorPanelTest, SamplesFillTheCardsOnlyWhileShown)
{
    showSettled();
    nextSample(40);
    scheduler.advance(0.25);
    const SystemStats &stats = panel.monitor().stats();
    EXPECT_EQ(SystemMonitorPanelView::cardTexts(stats, 0), (QStringList{"CPU", "40", "%", "2 cores"}));
    EXPECT_EQ(SystemMonitorPanelView::cardTexts(stats, 1), (QStringList{"Memory", "7.0", " / 16 GB"}));
    EXPECT_EQ(SystemMonitorPanelView::cardTexts(stats, 2), (QStringList{"Network", "1.5", "MB/s", "0", "B/s"}));
    EXPECT_EQ(SystemMonitorPanelView::cardTexts(stats, 3), (QStringList{"Load", "1.25", "1-minute average"}));
    Snapshot::onDark(view(), QStringLiteral("sysmon-glance"));

    panel.hide(true);
    scheduler.advance(0.5);
    EXPECT_FALSE(panel.isVisible());
    EXPECT_EQ(scheduler.pendingCount(), 0u) << "nothing of the monitor is scheduled while it is hidden";
    EXPECT_EQ(focusReturns, 1);
}

TEST_F(SystemMonitorPanelTest, CardTextsOfFiguresAndBattery)
{
    SystemStats stats;
    stats.cpuPercent = 99.5;
    EXPECT_EQ(SystemMonitorPanelView::cardTexts(stats, 0)[1], QStringLiteral("100"));
    stats.cpuPercent = 99.4;
    EXPECT_EQ(SystemMonitorPanelView::cardTexts(stats, 0)[1], QStringLiteral("99"));

    struct Case {
        bool charging;
        std::optional<int> health, cycles;
        const char *sub;
    };
    const Case cases[] = {
        {true, std::nullopt, 12, "Charging"}, {false, std::nullopt, 12, ""}, {false, 87, std::nullopt, "Health 87%"}, {false, 87, 12, "Health 87% · 12 cycles"},
    };
    for (const Case &c : cases) {
        BatteryInfo battery;
        battery.percent = 64;
        battery.isCharging = c.charging;
        battery.health = c.health;
        battery.cycles = c.cycles;
        stats.battery = battery;
        EXPECT_EQ(SystemMonitorPanelView::cardTexts(stats, 3), (QStringList{"Battery", "64", "%", QString::fromUtf8(c.sub)})) << c.sub;
    }
}

TEST_F(SystemMonitorPanelTest, TheLoadCardTakesNoClickButKeepsItsChevron)
{
    showSettled();
    EXPECT_FALSE(view().cardMetric(3)) << "no battery in the sample";
    QTest::mouseMove(&view(), centreOf(3));
    EXPECT_NE(view().cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(&view(), Qt::LeftButton, {}, centreOf(3));
    EXPECT_FALSE(view().selected());
    QTest::mouseMove(&view(), centreOf(0));
    EXPECT_EQ(view().cursor().shape(), Qt::PointingHandCursor);

    // The chevron at the end of the load card's title row is drawn like the others'.
    const QImage image = Snapshot::of(view(), QStringLiteral("sysmon-load-card"));
    const auto chevronInk = [&](int card) {
        const QRectF rect = view().cardRect(card);
        int ink = 0;
        for (int y = int(rect.top() + 11); y < int(rect.top() + 26); ++y)
            for (int x = int(rect.right() - 11 - 9); x < int(rect.right() - 11); ++x)
                ink += qAlpha(image.pixel(x, y)) > 40 ? 1 : 0;
        return ink;
    };
    EXPECT_GT(chevronInk(3), 0);
    EXPECT_EQ(chevronInk(3), chevronInk(2));
}

TEST_F(SystemMonitorPanelTest, PagesResizeTheWindowAboutItsCentre)
{
    tree.addSupply("BAT0", {{"type", "Battery"}, {"status", "Charging"}, {"capacity", "57"}, {"charge_full", "4000000"}});
    showSettled();
    nextSample(20);
    scheduler.advance(1); // the pop-in is over: the live card draws
    const QPointF centre = windowCentre();
    const std::pair<int, QSize> pages[] = {{0, {384, 560}}, {1, {384, 560}}, {2, {384, 472}}, {3, {384, 472}}};
    const char *names[] = {"cpu", "mem", "net", "battery"};
    for (const auto &[card, size] : pages) {
        QTest::mouseClick(&view(), Qt::LeftButton, {}, centreOf(card));
        ASSERT_EQ(view().selected(), view().cardMetric(card));
        EXPECT_EQ(panel.window()->size(), size) << card;
        EXPECT_LE((windowCentre() - centre).manhattanLength(), 1.0) << card;
        // The card on the window follows the page, so nothing of it is cut off.
        auto *cardView = panel.window()->findChild<PanelCardView *>();
        ASSERT_TRUE(cardView);
        EXPECT_EQ(cardView->card()->size().toSize(), size - QSize(64, 64)) << card;
        const QRectF drawn = cardView->card()->sceneBoundingRect();
        EXPECT_TRUE(QRectF(cardView->viewport()->rect()).contains(drawn)) << card;
        Snapshot::onDark(*panel.window(), QStringLiteral("sysmon-window-") + QLatin1String(names[card]));
        Snapshot::onDark(view(), QStringLiteral("sysmon-page-") + QLatin1String(names[card]));
        QTest::mouseClick(&view(), Qt::LeftButton, {}, QPoint(20, 23));
        EXPECT_FALSE(view().selected()) << "the back chevron";
        EXPECT_EQ(panel.window()->size(), QSize(384, 364));
    }
}

TEST_F(SystemMonitorPanelTest, EscapeOnADetailPageClosesThePanel)
{
    showSettled();
    QTest::mouseClick(&view(), Qt::LeftButton, {}, centreOf(1));
    QTest::keyClick(panel.window()->windowHandle(), Qt::Key_A);
    EXPECT_TRUE(panel.isVisible()) << "other keys pass";
    QTest::keyClick(panel.window()->windowHandle(), Qt::Key_Escape);
    EXPECT_FALSE(panel.monitor().isRunning());
    EXPECT_FALSE(panel.interaction().isActive());
    scheduler.advance(0.24);
    EXPECT_FALSE(panel.isVisible());
    EXPECT_EQ(focusReturns, 1);
}

TEST_F(SystemMonitorPanelTest, AShortHideKeepsTheDetailPageALongOneReturnsToTheGlance)
{
    showSettled();
    QTest::mouseClick(&view(), Qt::LeftButton, {}, centreOf(1));
    panel.hide(false);
    scheduler.advance(0.2);
    panel.show();
    scheduler.advance(0.125);
    EXPECT_TRUE(panel.isVisible()) << "a show within the fade keeps the window up";
    EXPECT_EQ(focusReturns, 0);
    scheduler.advance(0.5);
    EXPECT_EQ(view().selected(), Metric::mem);
    EXPECT_EQ(panel.window()->size(), QSize(384, 560));

    panel.hide(false);
    scheduler.advance(0.5);
    EXPECT_FALSE(view().selected());
    EXPECT_EQ(panel.chrome().baseSize(), QSizeF(320, 300)) << "resized while hidden";
    EXPECT_EQ(focusReturns, 0) << "a hide for another tool leaves the front application alone";
}

TEST_F(SystemMonitorPanelTest, AResizeToTheCurrentSizeDoesNothing)
{
    showSettled();
    panel.window()->move(100, 100);
    const QRect before = panel.window()->geometry();
    panel.chrome().setBaseSize(QSizeF(320, 300));
    EXPECT_EQ(panel.window()->geometry(), before);
    panel.chrome().setBaseSize(QSizeF(320, 408));
    EXPECT_EQ(panel.window()->geometry(), QRect(100, 46, 384, 472));
}

TEST(SystemMonitorSparklineTest, Points)
{
    struct Case {
        std::vector<double> values;
        double maxValue;
        std::vector<QPointF> points;
    };
    const Case cases[] = {
        {{}, 100, {}},
        {{50}, 100, {}},
        {{10, 20}, 0, {}},
        {{0, 100}, 100, {{0, 50}, {100, 0}}},
        {{150, -5, NAN}, 100, {{0, 0}, {50, 50}, {100, 50}}},
        {{25, 50, 75, 100, 0}, 100, {{0, 37.5}, {25, 25}, {50, 12.5}, {75, 0}, {100, 50}}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Sparkline(c.values, c.maxValue, Qt::red, true).points(QSizeF(100, 50)), c.points);
}

TEST(SystemMonitorSparklineTest, DrawsALineAndOptionallyTheAreaBelow)
{
    for (const bool fill : {true, false}) {
        QImage image(100, 50, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        Sparkline({50, 50}, 100, Qt::red, fill).paint(painter, QRectF(0, 0, 100, 50));
        painter.end();
        EXPECT_GT(qAlpha(image.pixel(50, 25)), 150) << "the line across the middle";
        EXPECT_EQ(qAlpha(image.pixel(50, 40)) > 0, fill) << "the area below";
        EXPECT_EQ(qAlpha(image.pixel(50, 10)), 0);
    }
    QImage empty(100, 50, QImage::Format_ARGB32_Premultiplied);
    empty.fill(Qt::transparent);
    QPainter painter(&empty);
    Sparkline({50}, 100, Qt::red, true).paint(painter, QRectF(0, 0, 100, 50));
    painter.end();
    EXPECT_EQ(empty, [] {
        QImage blank(100, 50, QImage::Format_ARGB32_Premultiplied);
        blank.fill(Qt::transparent);
        return blank;
    }());
}

TEST(SystemMonitorDetailPagesTest, LooksOfFigures)
{
    EXPECT_EQ(Pages::coreColour(12), PanelInk::withOpacity(SystemMonitorPieces::accent(), 0.5));
    EXPECT_EQ(Pages::coreColour(12.1), SystemMonitorPieces::accent());

    const std::pair<std::optional<double>, Pages::Look> temperatures[] = {
        {74.9, {"74.9 °C", SystemMonitorPieces::good()}},
        {75.0, {"75.0 °C", SystemMonitorPieces::warn()}},
        {89.95, {"90.0 °C", SystemMonitorPieces::warn()}},
        {90.0, {"90.0 °C", SystemMonitorPieces::bad()}},
        {std::nullopt, {"—", PanelInk::tertiary()}},
    };
    for (const auto &[celsius, look] : temperatures)
        EXPECT_EQ(Pages::temperature(celsius), look) << celsius.value_or(-1);

    const std::pair<std::optional<double>, Pages::Look> powers[] = {
        {-0.25, {"0 W", PanelInk::primary()}},
        {-0.3, {"-0.3 W", PanelInk::primary()}},
        {12.0, {"+12.0 W", SystemMonitorPieces::good()}},
        {std::nullopt, {"0 W", PanelInk::primary()}},
    };
    for (const auto &[watts, look] : powers)
        EXPECT_EQ(Pages::power(watts), look) << watts.value_or(-99);

    EXPECT_EQ(Pages::capacityText(33, 4999), QStringLiteral("1649 / 4999 mAh"));
    EXPECT_EQ(Pages::capacityText(57, 4000), QStringLiteral("2280 / 4000 mAh"));
}

TEST(SystemMonitorDetailPagesTest, BatteryStateInTheHeader)
{
    test::ChosenLanguage english(QStringLiteral("en"));
    const std::tuple<bool, bool, const char *> cases[] = {
        {true, true, "Charging"}, {true, false, "Charging"}, {false, true, "On power"}, {false, false, "On battery"}};
    for (const auto &[charging, external, text] : cases) {
        BatteryInfo battery;
        battery.isCharging = charging;
        battery.external = external;
        EXPECT_EQ(Pages::batteryState(battery), QString::fromLatin1(text));
    }
}

TEST(SystemMonitorDetailPagesTest, RowMetrics)
{
    const AppUsage leader{"a", "A", std::nullopt, 1, 0.05, 4096};
    const AppUsage other{"b", "B", std::nullopt, 2, 3.14159, 1024};
    Pages::RowMetric metric = Pages::rowMetric(leader, Metric::cpu, {leader});
    EXPECT_DOUBLE_EQ(metric.fraction, 0.5) << "a leader below 0.1 % fills half its row";
    EXPECT_EQ(Pages::rowMetric(other, Metric::cpu, {other}).value, QStringLiteral("3.1%"));
    EXPECT_DOUBLE_EQ(Pages::rowMetric(other, Metric::cpu, {other}).fraction, 1);
    metric = Pages::rowMetric(other, Metric::mem, {leader, other});
    EXPECT_EQ(metric.value, QStringLiteral("1 KB"));
    EXPECT_DOUBLE_EQ(metric.fraction, 0.25);
    EXPECT_DOUBLE_EQ(Pages::rowMetric(other, Metric::mem, {}).fraction, 1024);
    EXPECT_EQ(Pages::rowMetric(other, Metric::net, {other}).value, QString());
}

TEST(SystemMonitorDetailPagesTest, IconsOfTopApplications)
{
    test::FakeWorkspace workspace;
    workspace.running = {{.pid = 40, .desktopId = "org.example.Term", .desktopFile = "/usr/share/applications/org.example.Term.desktop"}};
    const QString folder = test::TestHome::path() + QStringLiteral("/.local/share/applications");
    QDir().mkpath(folder);
    QFile entry(folder + QStringLiteral("/org.example.Editor.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nType=Application\nName=Editor\nIcon=accessories-text-editor\n");
    entry.close();
    EXPECT_EQ(SystemMonitorPanelController::appIconEntry(&workspace, 40, std::nullopt), workspace.running[0].desktopFile);
    EXPECT_EQ(SystemMonitorPanelController::appIconEntry(&workspace, 41, QStringLiteral("org.example.Editor")), entry.fileName());
    EXPECT_EQ(SystemMonitorPanelController::appIconEntry(&workspace, 41, QStringLiteral("org.example.Unknown")), QString());
    EXPECT_EQ(SystemMonitorPanelController::appIconEntry(nullptr, 41, std::nullopt), QString()) << "the generic icon";
    EXPECT_FALSE(SystemMonitorPanelController::appIcon(nullptr, 41, std::nullopt).isNull());
}

} // namespace
} // namespace tavrix
