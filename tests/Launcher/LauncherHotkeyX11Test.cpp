#include "DAVev/Hotkey/HotkeyEngine.h"
#include "DAVev/Launcher/KeyCapView.h"
#include "Platform/Desktop/EventMonitor.h"
#include "Platform/Desktop/X11GlobalEventSource.h"
#include "Platform/Input/X11SessionKeyboard.h"
#include "tests/Launcher/LauncherX11Fixture.h"
#include "tests/Support/TestWindow.h"
#include "tests/Support/XDisplay.h"

#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <future>

using namespace tavrix;
using tavrix::test::TestWindow;
using tavrix::test::XDisplay;

namespace {

// The launcher as the shell wires it, on a real X session: the hotkey engine's Left-Alt
// double tap toggles the left layer, its Escape goes to the launcher while the launcher is
// up, and clicks reach the key caps through the pointer.
class LauncherHotkeyX11 : public test::LauncherX11Fixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(display.waitForWindowManager());
        leftStore.bind("D", ActionRef::feature("showDesktop"), QString());
        session.setCurrent(LauncherModifier::rightOption);
        engine.start([](LauncherModifier, QUuid) {});
        engine.setLayerToggle(LauncherModifier::leftOption, [this] {
            controller.toggle(LauncherModifier::leftOption);
            engine.setEscapeArmed(controller.isVisible());
        });
        engine.onEscape = [this] {
            const bool handled = controller.handleEscape();
            engine.setEscapeArmed(controller.isVisible() && controller.isLauncherInteractionActive());
            return handled;
        };
        settle();
    }

    // Waits until the keyboard's input thread has handled everything the server sent, then
    // runs what it posted to the main thread.
    void settle()
    {
        auto idle = std::make_shared<std::promise<void>>();
        auto done = idle->get_future();
        keyboard.whenIdle([idle] { idle->set_value(); });
        ASSERT_EQ(done.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        scheduler.runPending();
    }

    void doubleTapLeftAlt()
    {
        ASSERT_TRUE(XDisplay::postKeys({"down:Alt_L", "up:Alt_L", "down:Alt_L", "up:Alt_L"}));
        settle();
        ASSERT_TRUE(controller.isVisible());
        scheduler.advance(1); // the pop-in
        ASSERT_TRUE(QTest::qWaitForWindowActive(controller.panel(), 30000));
        EXPECT_EQ(session.current(), LauncherModifier::leftOption);
    }

    bool waitUntilHidden()
    {
        const bool ended = QTest::qWaitFor(
            [&] {
                settle();
                return !controller.isLauncherInteractionActive();
            },
            10000);
        scheduler.advance(0.3);
        return ended && !controller.isVisible();
    }

    QPoint centreOfCap(const QString &token) const
    {
        const KeyCapView *cap = controller.keyboardView()->cap(token);
        return cap ? cap->mapToGlobal(cap->rect().center()) : QPoint();
    }

    platform::X11SessionKeyboard keyboard;
    HotkeyEngine engine{scheduler, keyboard};
};

} // namespace

TEST_F(LauncherHotkeyX11, ADoubleTapShowsTheLeftLayerAClickRunsABoundTileAndEscapeHides)
{
    ASSERT_NO_FATAL_FAILURE(doubleTapLeftAlt());
    const KeyCapView *cap = controller.keyboardView()->cap("D");
    ASSERT_NE(cap, nullptr);
    ASSERT_TRUE(cap->binding());
    display.clickAt(centreOfCap("D"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !runs.isEmpty(); }, 10000));
    EXPECT_EQ(runs.front().action, ActionRef::feature("showDesktop"));
    ASSERT_TRUE(waitUntilHidden());
    EXPECT_EQ(focusReturns, 0) << "running leaves the focus where the binding puts it";

    // Shown again at once, and again once Qt has taken the activation back: either way the
    // launcher has the keyboard, and a typed bound key reaches it.
    for (const bool afterDeactivation : {false, true}) {
        if (afterDeactivation) {
            ASSERT_TRUE(QTest::qWaitFor([] { return !QGuiApplication::focusWindow(); }, 10000));
        }
        ASSERT_NO_FATAL_FAILURE(doubleTapLeftAlt());
        const auto before = runs.size();
        ASSERT_TRUE(XDisplay::postKeys({"down:d", "up:d"}));
        // The key may come through the session keyboard's thread, which posts to the scheduler.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                settle();
                return runs.size() == before + 1;
            },
            10000))
            << afterDeactivation;
        ASSERT_TRUE(waitUntilHidden());
    }

    ASSERT_NO_FATAL_FAILURE(doubleTapLeftAlt());
    ASSERT_TRUE(XDisplay::postKeys({"down:Escape", "up:Escape"}));
    ASSERT_TRUE(waitUntilHidden());
    EXPECT_EQ(focusReturns, 1);
    EXPECT_EQ(runs.size(), 3);
}

TEST_F(LauncherHotkeyX11, AClickInAnotherApplicationHidesTheLauncherAndOneInsideItDoesNot)
{
    platform::X11GlobalEventSource globalEvents;
    ASSERT_EQ(globalEvents.start(), platform::X11GlobalEventSource::StartResult::started);
    platform::GlobalEventSource::setRegistered(&globalEvents);
    TestWindow other(display.get(), QRect(10, 10, 300, 80), 4242, "tavrix-other");
    ASSERT_TRUE(other.showAndWaitUntilManaged());
    const auto otherFrame = other.frameOnServer();
    ASSERT_TRUE(otherFrame);
    int ownPresses = 0;
    const auto ownMonitor = platform::installLocalEventMonitor({QEvent::MouseButtonPress}, [&](QEvent &) {
        ++ownPresses;
        return false;
    });
    ASSERT_NO_FATAL_FAILURE(doubleTapLeftAlt());
    ASSERT_FALSE(controller.panel()->geometry().intersects(*otherFrame));

    // Between two caps: the launcher's own background.
    const KeyCapView *cap = controller.keyboardView()->cap("D");
    display.clickAt(cap->mapToGlobal(QPoint(cap->width() + 7, cap->height() / 2)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ownPresses == 1; }, 10000));
    // The source reads the click before the pointer moves on.
    QCoreApplication::processEvents();
    EXPECT_TRUE(controller.isLauncherInteractionActive());

    display.clickAt(otherFrame->center());
    ASSERT_TRUE(waitUntilHidden());
    EXPECT_EQ(focusReturns, 0);
    EXPECT_TRUE(runs.isEmpty());
}
