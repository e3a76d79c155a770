#include "DAVev/Binding/BindingStore.h"
#include "DAVev/Hotkey/HotkeyPreferences.h"
#include "DAVev/Panel/PanelController.h"
#include "DAVev/Panel/PanelSession.h"
#include "DAVev/Panel/ThemeStore.h"
#include "Platform/Desktop/Screens.h"
#include "Platform/Runtime/Preferences.h"
#include "tests/Support/ManualScheduler.h"
#include "tests/Support/XDisplay.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace tavrix;
using tavrix::platform::Preferences;
using tavrix::test::ManualScheduler;
using tavrix::test::XDisplay;

namespace {

// The launcher on a real X session: keys typed on the keyboard reach its key monitor once the
// window manager has given it the focus.
class PanelControllerX11 : public ::testing::Test {
protected:
    XDisplay display;
    Preferences preferences{Preferences::defaultPath()};
    BindingStore leftStore{LauncherModifier(LauncherModifier::leftOption).bindingsFile(), true, preferences};
    BindingStore rightStore{LauncherModifier(LauncherModifier::rightOption).bindingsFile(), false, preferences};
    PanelSession session{{{LauncherModifier::leftOption, &leftStore}, {LauncherModifier::rightOption, &rightStore}}, preferences};
    ThemeStore themeStore{preferences};
    HotkeyPreferences hotkeyPrefs{preferences};
    ManualScheduler scheduler;
    QList<Binding> runs;
    int focusReturns = 0;
    PanelController controller{session,
                               themeStore,
                               {},
                               hotkeyPrefs,
                               [this](const Binding &b) { runs << b; },
                               {scheduler, platform::Screens::system(), preferences,
                                [this] { return PanelController::FocusRestore([this] { ++focusReturns; }); }, {}, {}, {}}};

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
