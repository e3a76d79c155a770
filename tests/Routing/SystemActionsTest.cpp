#include "DAVev/Routing/SystemActions.h"
#include "tests/Support/FakeDesktopSession.h"
#include "tests/Support/FakeWindowSystem.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ManualScheduler.h"
#include "tests/Support/QtPrinters.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tavrix;
using tavrix::platform::DesktopSession;
using tavrix::test::FakeDesktopSession;
using tavrix::test::FakeWindowSystem;
using tavrix::test::LogCapture;
using tavrix::test::ManualScheduler;

namespace {

class SystemActionsTest : public ::testing::Test {
protected:
    FakeDesktopSession session;
    FakeWindowSystem windows;
    ManualScheduler scheduler;
    SystemActions actions{session, windows, scheduler};
    LogCapture log;
    std::vector<std::optional<bool>> outcomes;

    void toggle()
    {
        actions.toggleHiddenFiles([this](std::optional<bool> shown) { outcomes.push_back(shown); });
    }
};

} // namespace

TEST(SystemActionsPreferenceRule, ReadsFlagsLikeTheStoredPreference)
{
    struct Case {
        std::optional<QVariant> value;
        bool expected;
    };
    const Case cases[] = {
        {std::nullopt, false},
        {QVariant(QStringLiteral("YES")), true},
        {QVariant(QStringLiteral("True")), true},
        {QVariant(QStringLiteral("1")), true},
        {QVariant(QStringLiteral("2")), false},
        {QVariant(QStringLiteral("on")), false},
        {QVariant(2), true},
        {QVariant(0), false},
        {QVariant(0.5), true},
        {QVariant(true), true},
        {QVariant(false), false},
        {QVariant(QStringList{QStringLiteral("true")}), false},
    };
    for (const Case &item : cases)
        EXPECT_EQ(SystemActions::boolFromPref(item.value), item.expected)
            << (item.value ? item.value->toString().toStdString() : "none");
}

TEST_F(SystemActionsTest, HiddenFilesFlipAndAreConfirmedAfterAQuarterOfASecondAndMore)
{
    toggle();
    EXPECT_EQ(session.hiddenFiles, QVariant(true));
    scheduler.advance(0.34);
    EXPECT_TRUE(outcomes.empty());
    scheduler.advance(0.01);
    EXPECT_EQ(outcomes, (std::vector<std::optional<bool>>{true}));
    EXPECT_EQ(log.events(), QStringList{QStringLiteral("system: toggleHiddenFiles → true")});

    toggle();
    scheduler.advance(1);
    EXPECT_EQ(outcomes.back(), false);
    EXPECT_EQ(log.events().last(), QStringLiteral("system: toggleHiddenFiles → false"));
    EXPECT_EQ(outcomes.size(), 2u);
}

TEST_F(SystemActionsTest, HiddenFilesThatDoNotChangeAreReportedUnchanged)
{
    session.ignoresWrites = true;
    toggle();
    scheduler.advance(0.35);
    EXPECT_EQ(outcomes, (std::vector<std::optional<bool>>{std::nullopt}));
    EXPECT_EQ(log.errors(), QStringList{QStringLiteral("system: toggleHiddenFiles: the show-hidden setting was written but reads unchanged")});
}

TEST_F(SystemActionsTest, WithoutAHiddenFilesSettingTheToggleFailsAtOnce)
{
    session.hiddenFiles = std::nullopt;
    toggle();
    EXPECT_EQ(outcomes, (std::vector<std::optional<bool>>{std::nullopt}));
    EXPECT_EQ(log.errors(), QStringList{QStringLiteral("system: toggleHiddenFiles: no GSettings schema with a show-hidden key is installed (GTK file "
                                                        "chooser, Nemo or Caja); nothing to change")});
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

// Each outcome is logged; a failure is also handed on, for the user to hear of it.
TEST_F(SystemActionsTest, LockScreenLogsEachOutcomeAndHandsOnAFailure)
{
    struct Case {
        std::optional<std::pair<DesktopSession::LockFailure, QString>> failure;
        QString line;
    };
    const Case cases[] = {
        {std::nullopt, QStringLiteral("system: lockScreen")},
        {std::pair(DesktopSession::LockFailure::noSessionBus, QStringLiteral("no D-Bus connection: refused")),
         QStringLiteral("system: lockScreen: no D-Bus connection: refused")},
        {std::pair(DesktopSession::LockFailure::noLocker, QStringLiteral("no screen locker answered: xdg-screensaver lock: exit status 1")),
         QStringLiteral("system: lockScreen: no screen locker answered: xdg-screensaver lock: exit status 1")},
    };
    for (const Case &item : cases) {
        log.clear();
        session.lockFailure = item.failure;
        std::vector<DesktopSession::LockFailure> failures;
        actions.lockScreen([&](DesktopSession::LockFailure failure) { failures.push_back(failure); });
        EXPECT_EQ(log.events() + log.errors(), QStringList{item.line});
        EXPECT_EQ(failures, item.failure ? std::vector{item.failure->first} : std::vector<DesktopSession::LockFailure>{});
    }
    EXPECT_EQ(session.lockCalls, 3);
}

TEST_F(SystemActionsTest, ShowDesktopTogglesTheWindowManagersMode)
{
    actions.showDesktop();
    EXPECT_TRUE(windows.showingDesktop);
    EXPECT_EQ(log.events(), QStringList{QStringLiteral("system: showDesktop")});

    windows.supportsShowingDesktop = false;
    actions.showDesktop();
    EXPECT_EQ(log.errors(), QStringList{QStringLiteral(
                  "system: showDesktop: the window manager does not offer _NET_SHOWING_DESKTOP, or there is no X11 display")});
}
