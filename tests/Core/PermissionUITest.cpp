#include "DAVev/Core/PermissionUI.h"
#include "tests/Support/FakeApplicationActivation.h"
#include "tests/Support/ManualScheduler.h"

#include <gtest/gtest.h>

using tavrix::PermissionUI;
using tavrix::platform::ActivationPolicy;

namespace {

class PermissionUITest : public ::testing::Test {
protected:
    tavrix::test::ManualScheduler scheduler;
    tavrix::test::FakeApplicationActivation activation;
    PermissionUI ui{scheduler, activation};
};

} // namespace

TEST_F(PermissionUITest, NestedPromptsKeepTheAppForwardUntilTheLastEnds)
{
    ui.beginPrompt();
    ui.beginPrompt();
    EXPECT_EQ(activation.current, ActivationPolicy::regular);
    EXPECT_EQ(activation.changes.size(), 1u);
    EXPECT_EQ(activation.activations, 2);
    ui.endPrompt();
    EXPECT_EQ(activation.current, ActivationPolicy::regular);
    ui.endPrompt();
    EXPECT_EQ(activation.current, ActivationPolicy::accessory);
    EXPECT_EQ(ui.depth(), 0);
    ui.endPrompt();
    EXPECT_EQ(ui.depth(), 0) << "an unmatched end does nothing";
    EXPECT_EQ(activation.changes.size(), 2u);
    scheduler.advance(30);
    EXPECT_EQ(activation.changes.size(), 2u) << "the safety reset was cancelled";
}

TEST_F(PermissionUITest, SafetyResetTwentySecondsAfterTheLatestBegin)
{
    ui.beginPrompt();
    scheduler.advance(15);
    ui.beginPrompt();
    scheduler.advance(19.9);
    EXPECT_EQ(activation.current, ActivationPolicy::regular);
    EXPECT_EQ(ui.depth(), 2);
    scheduler.advance(0.1);
    EXPECT_EQ(activation.current, ActivationPolicy::accessory);
    EXPECT_EQ(ui.depth(), 0);
    ui.endPrompt(); // the late answer
    EXPECT_EQ(ui.depth(), 0);
    EXPECT_EQ(activation.changes.size(), 2u);
}

TEST_F(PermissionUITest, AlreadyRegularIsLeftAlone)
{
    activation.current = ActivationPolicy::regular;
    ui.beginPrompt();
    EXPECT_TRUE(activation.changes.empty());
    ui.endPrompt();
    EXPECT_EQ(activation.current, ActivationPolicy::accessory);
}
