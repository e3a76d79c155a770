#include "DAVev/Core/DiagnosticsCenter.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/QtPrinters.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace tavrix;

namespace {

// A fixed machine whose clock the test moves.
struct FakeMachine {
    QDateTime now = QDateTime(QDate(2025, 3, 7), QTime(13, 5, 9), Qt::UTC);
    std::vector<DiagnosticPermissionSnapshot> permissions{
        {"location", false}, {"microphone", true}, {"camera", false},
        {"accessibility", true}, {"screenRecording", true}, {"fullDiskAccess", true}};
    std::vector<DiagnosticDisplaySnapshot> displays{{"display-1", 1512, 982, 2.0}, {"display-2", 1920, 1080, 1.5}};
    QStringList logs{QString::fromUtf8("2025-03-07 14:05:09.031 \u00B7 [store] saved <path>")};
    int permissionChecks = 0;

    DiagnosticsCenter::Sources sources()
    {
        DiagnosticsCenter::Sources s;
        s.now = [this] { return now; };
        s.permissions = [this] {
            ++permissionChecks;
            return permissions;
        };
        s.displays = [this] { return displays; };
        s.appVersion = [] { return QStringLiteral("1.0.0"); };
        s.appBuild = [] { return QStringLiteral("42"); };
        s.operatingSystem = [] { return QStringLiteral("Debian GNU/Linux 12 (bookworm), Linux 6.1.0"); };
        s.architecture = [] { return QStringLiteral("x86_64"); };
        s.locale = [] { return QStringLiteral("en_GB"); };
        s.timeZone = [] { return QStringLiteral("Europe/Berlin"); };
        s.systemUptime = [] { return 3599.9; };
        s.recentLogs = [this](int limit) { return limit == 100 ? logs : QStringList(); };
        return s;
    }
};

} // namespace

TEST(DiagnosticsCenter, GoldenReport)
{
    FakeMachine machine;
    DiagnosticsCenter center(machine.sources());
    center.setHotkeyState(HotkeyDiagnosticState::active);
    center.beginInteraction("panel.weather", "visible");
    center.updateInteraction("panel.weather", std::nullopt, 3);
    machine.now = machine.now.addSecs(2);
    center.beginInteraction("capture.screenshot", "selecting");
    machine.now = machine.now.addSecs(60);

    const QString expected = QString::fromUtf8(
        "Tavrix Diagnostics\n"
        "Generated: 2025-03-07T13:06:11Z\n"
        "App: 1.0.0 (42)\n"
        "Linux: Debian GNU/Linux 12 (bookworm), Linux 6.1.0\n"
        "Architecture: x86_64\n"
        "Locale: en_GB\n"
        "Time zone: Europe/Berlin\n"
        "System uptime: 3599s\n"
        "Hotkeys: active\n"
        "\n"
        "Permissions\n"
        "- location: not granted\n"
        "- microphone: granted\n"
        "- camera: not granted\n"
        "- accessibility: granted\n"
        "- screenRecording: granted\n"
        "- fullDiskAccess: granted\n"
        "\n"
        "Displays\n"
        "- display-1: 1512x982 @ 2.0x\n"
        "- display-2: 1920x1080 @ 1.5x\n"
        "\n"
        "Active interactions\n"
        "- panel.weather: visible, resources=3, started=2025-03-07T13:05:09Z\n"
        "- capture.screenshot: selecting, resources=0, started=2025-03-07T13:05:11Z\n"
        "\n"
        "Recent redacted logs\n"
        "2025-03-07 14:05:09.031 \u00B7 [store] saved <path>\n"
        "\n"
        "Privacy: account identifiers, clipboard contents, 2FA secrets, document contents, and raw paths are excluded.\n");
    EXPECT_EQ(center.report(false), expected);
}

TEST(DiagnosticsCenter, EmptyReport)
{
    DiagnosticSnapshot snapshot;
    snapshot.generatedAt = QDateTime(QDate(2025, 3, 7), QTime(13, 5, 9, 999), Qt::UTC);
    snapshot.systemUptime = 0.5;
    const QString report = DiagnosticsCenter::report(snapshot);
    EXPECT_TRUE(report.contains("Generated: 2025-03-07T13:05:09Z\n"));
    EXPECT_TRUE(report.contains("System uptime: 0s\n"));
    EXPECT_TRUE(report.contains("Hotkeys: starting\n"));
    EXPECT_TRUE(report.contains("Permissions\n- unavailable\n"));
    EXPECT_TRUE(report.contains("Displays\n- none\n"));
    EXPECT_TRUE(report.contains("Active interactions\n- none\n"));
    EXPECT_TRUE(report.contains("Recent redacted logs\n- none\n"));
    EXPECT_TRUE(report.endsWith("are excluded.\n"));
    EXPECT_FALSE(report.endsWith("\n\n"));
}

TEST(DiagnosticsCenter, RevisionCountsRealChangesOnly)
{
    FakeMachine machine;
    DiagnosticsCenter center(machine.sources());
    QSignalSpy published(&center, &DiagnosticsCenter::revisionChanged);
    center.setHotkeyState(HotkeyDiagnosticState::starting);
    EXPECT_EQ(center.revision(), 0u);
    center.setHotkeyState(HotkeyDiagnosticState::recovering);
    EXPECT_EQ(center.revision(), 1u);
    center.updateInteraction("panel.none", "x", 1);
    center.endInteraction("panel.none", "dismissed");
    EXPECT_EQ(center.revision(), 1u);
    center.beginInteraction("panel.a", "visible");
    center.updateInteraction("panel.a", std::nullopt, 2);
    EXPECT_EQ(center.revision(), 3u);
    center.snapshot(true);
    EXPECT_EQ(center.revision(), 3u) << "a snapshot changes nothing observable";
    EXPECT_EQ(published.count(), 3);
}

TEST(DiagnosticsCenter, InteractionLifecycle)
{
    FakeMachine machine;
    DiagnosticsCenter center(machine.sources());
    test::LogCapture log;
    center.beginInteraction("panel.b", "visible");
    center.beginInteraction("panel.a", "visible"); // same moment: begin order decides
    center.updateInteraction("panel.b", QStringLiteral("scanning"), 4);
    center.updateInteraction("panel.b", std::nullopt, 5);
    auto interactions = center.snapshot(false).interactions;
    ASSERT_EQ(interactions.size(), 2u);
    EXPECT_EQ(interactions[0], (DiagnosticInteractionSnapshot{"panel.b", "scanning", machine.now, 5}));
    EXPECT_EQ(interactions[1].id, "panel.a");

    machine.now = machine.now.addSecs(5);
    center.beginInteraction("panel.b", "visible"); // restarts its record
    interactions = center.snapshot(false).interactions;
    EXPECT_EQ(interactions[0].id, "panel.a");
    EXPECT_EQ(interactions[1], (DiagnosticInteractionSnapshot{"panel.b", "visible", machine.now, 0}));

    center.endInteraction("panel.b", "dismissed");
    center.endInteraction("panel.b", "dismissed");
    EXPECT_EQ(log.events(), QStringList{"lifecycle: panel.b ended: dismissed"});
    EXPECT_EQ(center.snapshot(false).interactions.size(), 1u);
}

TEST(DiagnosticsCenter, PermissionCacheRefreshesOnRequestOrWhenEmpty)
{
    FakeMachine machine;
    DiagnosticsCenter center(machine.sources());
    center.snapshot(false);
    center.snapshot(false);
    EXPECT_EQ(machine.permissionChecks, 1);
    machine.permissions[0].isGranted = true;
    EXPECT_FALSE(center.snapshot(false).permissions[0].isGranted);
    EXPECT_TRUE(center.snapshot(true).permissions[0].isGranted);
    EXPECT_EQ(machine.permissionChecks, 2);
}

TEST(DiagnosticsCenter, SnapshotsCompareFieldByField)
{
    FakeMachine machine;
    DiagnosticsCenter center(machine.sources());
    const DiagnosticSnapshot first = center.snapshot(false);
    EXPECT_EQ(center.snapshot(false), first);
    machine.displays.pop_back();
    EXPECT_NE(center.snapshot(false), first);
}

TEST(DiagnosticsCenter, SystemSourcesDescribeThisMachine)
{
    const auto sources = DiagnosticsCenter::systemSources();
    EXPECT_EQ(sources.architecture(), QSysInfo::buildCpuArchitecture());
    EXPECT_TRUE(sources.permissions().empty());
    EXPECT_GT(sources.systemUptime(), 0);
    const auto displays = sources.displays();
    ASSERT_FALSE(displays.empty()) << "the offscreen platform has one screen";
    EXPECT_EQ(displays.front().id, "display-1");
}
