#include "Platform/Location/GeoCluePositionSource.h"
#include "Platform/Runtime/ToolModule.h"
#include "tests/Support/FakeSystemPermissions.h"
#include "tests/Support/ManualScheduler.h"

#include <gtest/gtest.h>

using tavrix::platform::AuthorizationStatus;
using tavrix::platform::GeoCluePositionSource;

TEST(GeoCluePositionSource, StatusComesFromTheServiceWithoutAskingAnybody)
{
    struct Case {
        AuthorizationStatus system;
        AuthorizationStatus expected;
    } const cases[] = {
        {AuthorizationStatus::authorized, AuthorizationStatus::authorized},
        {AuthorizationStatus::restricted, AuthorizationStatus::restricted},
        {AuthorizationStatus::notDetermined, AuthorizationStatus::restricted},
    };
    for (const Case &c : cases) {
        tavrix::test::FakeSystemPermissions permissions;
        permissions.location = c.system;
        tavrix::test::ManualScheduler scheduler;
        GeoCluePositionSource source(permissions, scheduler);
        EXPECT_EQ(source.status(), c.expected);
        EXPECT_FALSE(source.lastKnown().has_value());

        std::vector<AuthorizationStatus> announced;
        QObject::connect(&source, &GeoCluePositionSource::statusChanged,
                         [&](AuthorizationStatus status) { announced.push_back(status); });
        source.requestAuthorization();
        EXPECT_TRUE(announced.empty()) << "announced on the next turn, not inside the call";
        scheduler.runPending();
        EXPECT_EQ(announced, std::vector<AuthorizationStatus>{c.expected});
    }
}

// Qt Positioning is a module the first position request opens: asking for the status or the
// authorisation loads nothing.
TEST(GeoCluePositionSource, LoadsNoPositioningBeforeTheFirstRequest)
{
    tavrix::test::FakeSystemPermissions permissions;
    permissions.location = AuthorizationStatus::authorized;
    tavrix::test::ManualScheduler scheduler;
    GeoCluePositionSource source(permissions, scheduler);
    EXPECT_EQ(source.status(), AuthorizationStatus::authorized);
    source.requestAuthorization();
    scheduler.runPending();
    EXPECT_FALSE(tavrix::platform::ToolModule::isOpen(tavrix::platform::locationModuleFile));
}
