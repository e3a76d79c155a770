#include "tests/Launcher/LauncherX11Fixture.h"
#include "tests/Support/XDisplay.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace tavrix;
using tavrix::test::XDisplay;

namespace {

// The launcher on a real X session: keys typed on the keyboard reach its key monitor once the
// window manager has given it the focus.
class PanelControllerX11 : public test::LauncherX11Fixture {
protected:
    void showFocused()
    {
        ASSERT_TRUE(display.waitForWindowManager());
        controller.show(LauncherModifier::leftOption);
        scheduler.runPending();
        ASSERT_TRUE(QTest::qWaitForWindowActive(controller.panel(), 30000));
    }
};

} // namespace

TEST_F(PanelControllerX11, ATypedBoundKeyRunsItsBindingWithoutFocusReturn)
{
    leftStore.bind("Q", ActionRef::openURL("https://example.com"), "example.com");
    showFocused();
    ASSERT_TRUE(XDisplay::postKeys({"down:q", "up:q"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !runs.isEmpty(); }, 10000));
    EXPECT_EQ(runs.front().action, ActionRef::openURL("https://example.com"));
    scheduler.advance(0.3);
    EXPECT_FALSE(controller.isVisible());
    EXPECT_EQ(focusReturns, 0);
}

TEST_F(PanelControllerX11, EscapeHidesWithFocusReturn)
{
    showFocused();
    ASSERT_TRUE(XDisplay::postKeys({"down:Escape", "up:Escape"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller.isLauncherInteractionActive(); }, 10000));
    scheduler.advance(0.3);
    EXPECT_FALSE(controller.isVisible());
    EXPECT_EQ(focusReturns, 1);
    EXPECT_TRUE(runs.isEmpty());
}
