#include "DAVev/Lifecycle/InteractionLifecycle.h"

#include "DAVev/Core/DiagnosticsCenter.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/QtPrinters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using tavrix::DiagnosticInteractionSnapshot;
using tavrix::DiagnosticsCenter;
using tavrix::InteractionLifecycle;
using Kind = InteractionLifecycle::ResourceKind;

namespace {

const QDateTime kStart(QDate(2025, 3, 7), QTime(13, 5, 9), Qt::UTC);

DiagnosticsCenter::Sources fixedClock()
{
    auto sources = DiagnosticsCenter::systemSources();
    sources.now = [] { return kStart; };
    return sources;
}

std::vector<DiagnosticInteractionSnapshot> liveInteractions(DiagnosticsCenter &center)
{
    return center.snapshot(false).interactions;
}

} // namespace

TEST(InteractionLifecycle, TokensAdvanceByTwoAcrossAnEndAndLateTokensAreStale)
{
    InteractionLifecycle lifecycle(QStringLiteral("panel.weather"));
    EXPECT_FALSE(lifecycle.isActive());
    const auto first = lifecycle.begin(QStringLiteral("visible"));
    EXPECT_TRUE(lifecycle.isActive());
    EXPECT_TRUE(lifecycle.isCurrent(first));
    lifecycle.end(QStringLiteral("dismissed"));
    EXPECT_FALSE(lifecycle.isCurrent(first));
    const auto second = lifecycle.begin(QStringLiteral("visible"));
    EXPECT_EQ(second, first + 2);
    EXPECT_FALSE(lifecycle.isCurrent(first));
}

TEST(InteractionLifecycle, BeginOnALiveInteractionRestartsItAndCleansUp)
{
    InteractionLifecycle lifecycle(QStringLiteral("hud.toast"));
    const auto first = lifecycle.begin(QStringLiteral("visible"));
    int cleaned = 0;
    lifecycle.track(Kind::timer, [&] { ++cleaned; });
    const auto second = lifecycle.begin(QStringLiteral("visible"));
    EXPECT_EQ(cleaned, 1);
    EXPECT_EQ(second, first + 2);
    EXPECT_TRUE(lifecycle.isCurrent(second));
}

TEST(InteractionLifecycle, ResourcesAreReleasedLastFirstExactlyOnce)
{
    InteractionLifecycle lifecycle(QStringLiteral("panel.clipboard"));
    lifecycle.begin(QStringLiteral("visible"));
    std::vector<std::string> order;
    lifecycle.track(Kind::eventMonitor, [&] { order.push_back("A"); });
    lifecycle.track(Kind::observer, [&] { order.push_back("B"); });
    lifecycle.track(Kind::window, [&] { order.push_back("C"); });
    lifecycle.end(QStringLiteral("dismissed"));
    lifecycle.end(QStringLiteral("dismissed"));
    EXPECT_EQ(order, (std::vector<std::string>{"C", "B", "A"}));
}

TEST(InteractionLifecycle, TrackingWhileIdleCleansUpAtOnceAndKeepsNothing)
{
    InteractionLifecycle lifecycle(QStringLiteral("panel.calendar"));
    int cleaned = 0;
    const auto id = lifecycle.track(Kind::task, [&] { ++cleaned; });
    EXPECT_EQ(cleaned, 1);
    lifecycle.release(id, true);
    EXPECT_EQ(cleaned, 1);
}

TEST(InteractionLifecycle, ReleaseWithoutCleanupDropsTheResourceForGood)
{
    InteractionLifecycle lifecycle(QStringLiteral("capture.thumbnail"));
    lifecycle.begin(QStringLiteral("visible"));
    int expiry = 0, other = 0;
    const auto id = lifecycle.track(Kind::timer, [&] { ++expiry; });
    lifecycle.track(Kind::other, [&] { ++other; });
    lifecycle.release(id, false);
    lifecycle.end(QStringLiteral("closed"));
    EXPECT_EQ(expiry, 0);
    EXPECT_EQ(other, 1);
}

TEST(InteractionLifecycle, EarlyReleaseRunsTheCleanupWhenAsked)
{
    InteractionLifecycle lifecycle(QStringLiteral("capture.thumbnail"));
    lifecycle.begin(QStringLiteral("visible"));
    int expiry = 0;
    const auto id = lifecycle.track(Kind::timer, [&] { ++expiry; });
    lifecycle.release(id, true);
    lifecycle.end(QStringLiteral("closed"));
    EXPECT_EQ(expiry, 1);
}

TEST(InteractionLifecycle, ACleanupSeesTheLifecycleIdleAndCannotRegisterMore)
{
    InteractionLifecycle lifecycle(QStringLiteral("panel.devtools"));
    lifecycle.begin(QStringLiteral("visible"));
    bool sawActive = true;
    int lateCleanups = 0;
    lifecycle.track(Kind::other, [&] {
        sawActive = lifecycle.isActive();
        lifecycle.track(Kind::other, [&] { ++lateCleanups; });
        lifecycle.end(QStringLiteral("again"));
    });
    lifecycle.end(QStringLiteral("dismissed"));
    EXPECT_FALSE(sawActive);
    EXPECT_EQ(lateCleanups, 1);
}

TEST(InteractionLifecycle, EndBeforeAnyBeginDoesNothing)
{
    InteractionLifecycle lifecycle(QStringLiteral("panel.weather"));
    lifecycle.end(QStringLiteral("dismissed"));
    EXPECT_EQ(lifecycle.begin(QStringLiteral("visible")), 1u);
}

TEST(InteractionLifecycle, ResourceKindsRoundTripTheirRawValues)
{
    const std::vector<std::pair<Kind, QString>> table{
        {Kind::eventMonitor, "eventMonitor"}, {Kind::observer, "observer"}, {Kind::task, "task"},
        {Kind::timer, "timer"},               {Kind::window, "window"},     {Kind::other, "other"},
    };
    for (const auto &[kind, raw] : table) {
        EXPECT_EQ(InteractionLifecycle::rawValue(kind), raw);
        EXPECT_EQ(InteractionLifecycle::resourceKind(raw), kind);
    }
    EXPECT_FALSE(InteractionLifecycle::resourceKind(QStringLiteral("Timer")).has_value());
}

TEST(InteractionLifecycle, GlobalMonitorsNeedARegisteredSource)
{
    InteractionLifecycle lifecycle(QStringLiteral("color.sampler"));
    lifecycle.begin(QStringLiteral("sampling"));
    lifecycle.addGlobalMonitor({QEvent::MouseButtonPress}, [](const QEvent &) {});
    int cleaned = 0;
    lifecycle.track(Kind::other, [&] { ++cleaned; });
    lifecycle.end(QStringLiteral("cancelled"));
    EXPECT_EQ(cleaned, 1);
}

TEST(InteractionLifecycle, TellsTheDiagnosticsCentreOfPhasesResourcesAndTheEnd)
{
    DiagnosticsCenter center(fixedClock());
    tavrix::test::LogCapture log;
    InteractionLifecycle lifecycle(QStringLiteral("capture.record"), center);
    lifecycle.update(QStringLiteral("idle phases are not reported"));
    EXPECT_TRUE(liveInteractions(center).empty());

    lifecycle.begin(QStringLiteral("countdown"));
    const auto timer = lifecycle.track(Kind::timer, [] {});
    lifecycle.track(Kind::window, [] {});
    using Live = std::vector<DiagnosticInteractionSnapshot>;
    EXPECT_EQ(liveInteractions(center), (Live{{"capture.record", "countdown", kStart, 2}}));
    lifecycle.update(QStringLiteral("recording"));
    lifecycle.release(timer, false);
    EXPECT_EQ(liveInteractions(center), (Live{{"capture.record", "recording", kStart, 1}}));

    lifecycle.end(QStringLiteral("stopped"));
    lifecycle.end(QStringLiteral("again"));
    EXPECT_TRUE(liveInteractions(center).empty());
    EXPECT_EQ(log.events(), QStringList{"lifecycle: capture.record ended: stopped"});
}

TEST(InteractionLifecycle, ARestartIsReportedAsAnEndWithItsOwnReason)
{
    DiagnosticsCenter center(fixedClock());
    tavrix::test::LogCapture log;
    InteractionLifecycle lifecycle(QStringLiteral("hud.toast"), center);
    lifecycle.begin(QStringLiteral("visible"));
    lifecycle.track(Kind::timer, [] {});
    lifecycle.begin(QStringLiteral("visible"));
    EXPECT_EQ(log.events(), QStringList{"lifecycle: hud.toast ended: restarted"});
    using Live = std::vector<DiagnosticInteractionSnapshot>;
    EXPECT_EQ(liveInteractions(center), (Live{{"hud.toast", "visible", kStart, 0}}));
}
