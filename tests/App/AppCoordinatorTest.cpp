#include "App/AppCoordinator.h"
#include "DAVev/Binding/BindingStore.h"
#include "DAVev/Binding/FeatureID.h"
#include "DAVev/Core/AppPaths.h"
#include "DAVev/Core/FrontmostAppTracker.h"
#include "tests/App/CoordinatorHarness.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/QtPrinters.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace tavrix;
using test::CoordinatorHarness;
using test::LogCapture;

TEST(AppCoordinator, BuildsEverythingOnceInItsFixedOrder)
{
    CoordinatorHarness harness;
    harness.activeApplications.front = platform::ActiveApplication{4711, "Editor", "editor.desktop"};
    LogCapture log;
    AppCoordinator coordinator(harness.services());

    EXPECT_EQ(harness.steps, (QStringList{"leftStore", "rightStore", "theme", "hotkeyPrefs", "loginItem", "updater",
                                          "toast", "launchLog", "frontmostTracker", "rightLayerMigrations"}));
    EXPECT_TRUE(log.lines(Log::Level::event).contains("app: launch 2.3.4 (77)"));
    EXPECT_EQ(FrontmostAppTracker::shared().lastApp()->pid, 4711);
    ASSERT_NE(harness.updater, nullptr);
    EXPECT_NE(coordinator.updater().controller(), nullptr);
}

TEST(AppCoordinator, AFirstLaunchSeedsTheLeftLayerAndMigratesTheRightOne)
{
    CoordinatorHarness harness;
    AppCoordinator coordinator(harness.services());

    EXPECT_TRUE(QFile::exists(AppPaths::bindingsFile()));
    EXPECT_EQ(coordinator.leftStore().binding("A")->action, ActionRef::feature(FeatureID::screenshot));
    EXPECT_EQ(coordinator.leftStore().binding(",")->action, ActionRef::feature(FeatureID::showHiddenFiles));
    EXPECT_EQ(coordinator.rightStore().bindings().size(), 5);
    EXPECT_EQ(coordinator.rightStore().binding("C")->action, ActionRef::feature(FeatureID::calendar));
}

TEST(AppCoordinator, AnUnconfiguredUpdateKeyLeavesTheUpdaterStopped)
{
    CoordinatorHarness harness({{"TavrixUpdatePublicKey", "REPLACE_WITH_UPDATE_PUBLIC_KEY"}});
    AppCoordinator coordinator(harness.services());
    EXPECT_EQ(coordinator.updater().controller(), nullptr);
    EXPECT_EQ(harness.updater, nullptr);
}

TEST(AppCoordinator, FeedbackOpensTheSupportPageOnlyWhenItsAddressCanBeFormed)
{
    struct Case {
        std::optional<QString> site;
        QStringList opened;
    };
    const Case cases[] = {
        {"https://support.example", {"open url https://support.example/?cs=1"}},
        {"https://support.example/help?x=1", {"open url https://support.example/?cs=1"}},
        {"http://support.example", {}},
        {"not an address", {}},
        {std::nullopt, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.site.value_or("<absent>").toStdString());
        QJsonObject info;
        if (c.site)
            info["TavrixSupportURL"] = *c.site;
        CoordinatorHarness harness(info);
        AppCoordinator coordinator(harness.services());
        coordinator.showFeedback();
        EXPECT_EQ(harness.workspace.journal, c.opened);
    }
}
