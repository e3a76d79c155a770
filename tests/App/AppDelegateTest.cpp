#include "App/AppDelegate.h"
#include "tests/App/CoordinatorHarness.h"

#include <gtest/gtest.h>

using namespace tavrix;
using test::CoordinatorHarness;

TEST(AppDelegate, TheSilentUpdateCheckRunsFourSecondsAfterLaunch)
{
    CoordinatorHarness harness;
    AppDelegate delegate(harness.scheduler);
    delegate.didFinishLaunching(harness.services());
    ASSERT_NE(delegate.coordinator(), nullptr);
    ASSERT_NE(harness.updater, nullptr);
    harness.scheduler.advance(3.9);
    EXPECT_EQ(harness.updater->silentChecks, 0);
    harness.scheduler.advance(0.1);
    EXPECT_EQ(harness.updater->silentChecks, 1);
    EXPECT_EQ(harness.updater->presentedChecks, 0);
}

// The check is due 4 s after launch; a quit before that leaves nobody to ask, and the pending
// check must neither run on the gone updater nor keep it alive.
TEST(AppDelegate, QuittingBeforeTheCheckLeavesItUnrun)
{
    CoordinatorHarness harness;
    {
        AppDelegate delegate(harness.scheduler);
        delegate.didFinishLaunching(harness.services());
        harness.scheduler.advance(2);
    }
    harness.updater = nullptr;
    harness.scheduler.advance(5);
    EXPECT_EQ(harness.silentChecksEver, 0);

    AppDelegate running(harness.scheduler);
    running.didFinishLaunching(harness.services());
    harness.scheduler.advance(5);
    EXPECT_EQ(harness.silentChecksEver, 1) << "a delegate that lives on checks once";
}

TEST(AppDelegate, WithoutAnUpdateKeyTheCheckDoesNothing)
{
    CoordinatorHarness harness({{"TavrixUpdatePublicKey", "REPLACE_WITH_UPDATE_PUBLIC_KEY"}});
    AppDelegate delegate(harness.scheduler);
    delegate.didFinishLaunching(harness.services());
    harness.scheduler.advance(5);
    EXPECT_EQ(harness.updater, nullptr);
    EXPECT_NE(delegate.coordinator()->menuBar(), nullptr) << "the status item is installed at launch";
}
