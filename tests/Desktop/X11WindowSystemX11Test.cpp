#include "Platform/Desktop/X11WindowSystem.h"
#include "tests/Support/TestWindow.h"
#include "tests/Support/XDisplay.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <gtest/gtest.h>

using tavrix::platform::ScreenArea;
using tavrix::platform::X11WindowSystem;
using tavrix::test::TestWindow;
using tavrix::test::XDisplay;

namespace {

constexpr qint64 kPid = 7001;

class X11WindowSystemTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(display.waitForWindowManager()); }

    XDisplay display;
    X11WindowSystem windows;
};

} // namespace

TEST_F(X11WindowSystemTest, ReportsTheScreenAndItsWorkArea)
{
    ASSERT_TRUE(windows.isAvailable());
    EXPECT_EQ(windows.screens(), (std::vector<ScreenArea>{{QRect(0, 0, 1440, 900), QRect(0, 0, 1440, 900), QStringLiteral("screen")}}));
}

TEST_F(X11WindowSystemTest, SplitMonitorsShareTheWorkArea)
{
    ASSERT_TRUE(tavrix::test::splitScreenIntoTwoMonitors());
    EXPECT_EQ(windows.screens(), (std::vector<ScreenArea>{{QRect(0, 0, 720, 900), QRect(0, 0, 720, 900), QStringLiteral("tavrix-left")},
                                                          {QRect(720, 0, 720, 900), QRect(720, 0, 720, 900), QStringLiteral("tavrix-right")}}));
}

TEST_F(X11WindowSystemTest, MovesTheOuterFrameExactly)
{
    TestWindow window(display.get(), QRect(100, 100, 400, 300), kPid, "tavrix-test");
    ASSERT_TRUE(window.showAndWaitUntilManaged());
    ASSERT_EQ(windows.focusedWindow(kPid), window.id());

    for (const QRect target : {QRect(0, 0, 720, 900), QRect(720, 450, 720, 450), QRect(320, 150, 800, 600),
                               QRect(0, 0, 1440, 900)}) {
        EXPECT_TRUE(windows.setFrame(window.id(), target)) << target.x() << "," << target.y();
        EXPECT_EQ(window.frameOnServer(), target);
        EXPECT_EQ(windows.frame(window.id()), target);
    }
}

TEST_F(X11WindowSystemTest, LeavesTheMaximisedStateBeforeMoving)
{
    TestWindow window(display.get(), QRect(100, 100, 400, 300), kPid, "tavrix-test");
    ASSERT_TRUE(window.showAndWaitUntilManaged());
    ASSERT_TRUE(window.setState("_NET_WM_STATE_MAXIMIZED_VERT", true));
    ASSERT_TRUE(window.setState("_NET_WM_STATE_MAXIMIZED_HORZ", true));

    EXPECT_TRUE(windows.setFrame(window.id(), QRect(720, 0, 720, 900)));
    EXPECT_EQ(window.frameOnServer(), QRect(720, 0, 720, 900));
    EXPECT_FALSE(window.hasState("_NET_WM_STATE_MAXIMIZED_VERT"));
}

TEST_F(X11WindowSystemTest, TogglesFullScreen)
{
    TestWindow window(display.get(), QRect(100, 100, 400, 300), kPid, "tavrix-test");
    ASSERT_TRUE(window.showAndWaitUntilManaged());
    EXPECT_EQ(windows.isFullScreen(window.id()), false);
    EXPECT_TRUE(windows.setFullScreen(window.id(), true));
    EXPECT_TRUE(window.hasState("_NET_WM_STATE_FULLSCREEN"));
    // The state is announced first, the new geometry follows.
    EXPECT_TRUE(window.waitUntil([&] { return window.frameOnServer() == QRect(0, 0, 1440, 900); }));
    EXPECT_TRUE(windows.setFullScreen(window.id(), false));
    EXPECT_EQ(windows.isFullScreen(window.id()), false);
    EXPECT_EQ(windows.isFullScreen(0x7fffff), std::nullopt) << "no such window";
}

TEST_F(X11WindowSystemTest, FocusedWindowOfAnApplicationSkipsMinimisedWindows)
{
    TestWindow lower(display.get(), QRect(0, 0, 300, 200), kPid, "tavrix-test");
    ASSERT_TRUE(lower.showAndWaitUntilManaged());
    TestWindow upper(display.get(), QRect(50, 50, 300, 200), kPid, "tavrix-test");
    ASSERT_TRUE(upper.showAndWaitUntilManaged());
    TestWindow other(display.get(), QRect(90, 90, 300, 200), kPid + 1, "tavrix-other");
    ASSERT_TRUE(other.showAndWaitUntilManaged());

    // The other application holds the focus: ours is its topmost window, once the window
    // manager has published the new stacking order.
    EXPECT_TRUE(upper.waitUntil([&] { return windows.focusedWindow(kPid) == upper.id(); }))
        << "not the upper window: " << windows.focusedWindow(kPid).value_or(0);
    ASSERT_TRUE(upper.minimise());
    EXPECT_TRUE(lower.waitUntil([&] { return windows.focusedWindow(kPid) == lower.id(); }))
        << "not the lower window: " << windows.focusedWindow(kPid).value_or(0);
    EXPECT_EQ(windows.focusedWindow(kPid + 2), std::nullopt);
}

TEST_F(X11WindowSystemTest, TogglesShowingTheDesktop)
{
    const auto showing = [&] {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char *data = nullptr;
        XGetWindowProperty(display.get(), DefaultRootWindow(display.get()),
                           XInternAtom(display.get(), "_NET_SHOWING_DESKTOP", False), 0, 1, False, XA_CARDINAL, &type,
                           &format, &count, &after, &data);
        const bool on = data && count == 1 && *reinterpret_cast<unsigned long *>(data) == 1;
        if (data)
            XFree(data);
        return on;
    };
    EXPECT_FALSE(showing());
    EXPECT_TRUE(windows.toggleShowingDesktop());
    EXPECT_TRUE(showing());
    EXPECT_TRUE(windows.toggleShowingDesktop());
    EXPECT_FALSE(showing());
}

// A window shown while the desktop is (as the launcher is) ends openbox's mode, which then
// minimises the windows it had hidden: the next toggle brings them back, and the one after
// shows the desktop again.
TEST_F(X11WindowSystemTest, ASecondToggleBringsBackWhatAWindowShownMeanwhileLeftMinimised)
{
    TestWindow editor(display.get(), QRect(0, 0, 300, 200), kPid, "tavrix-editor");
    ASSERT_TRUE(editor.showAndWaitUntilManaged());
    TestWindow terminal(display.get(), QRect(90, 90, 300, 200), kPid + 1, "tavrix-terminal");
    ASSERT_TRUE(terminal.showAndWaitUntilManaged());
    ASSERT_TRUE(windows.toggleShowingDesktop());
    ASSERT_EQ(display.rootCardinal("_NET_SHOWING_DESKTOP"), 1u);

    TestWindow launcher(display.get(), QRect(400, 300, 300, 200), kPid + 2, "tavrix-launcher");
    ASSERT_TRUE(launcher.showAndWaitUntilManaged());
    ASSERT_TRUE(editor.waitUntil([&] { return display.rootCardinal("_NET_SHOWING_DESKTOP") == 0u; }));
    ASSERT_TRUE(editor.waitUntil([&] { return editor.isMinimised() && terminal.isMinimised(); }))
        << "the window manager no longer minimises what the mode hid: this test shows nothing";

    EXPECT_TRUE(windows.toggleShowingDesktop());
    EXPECT_TRUE(editor.waitUntil([&] { return !editor.isMinimised() && !terminal.isMinimised(); })) << "the windows stayed minimised";
    EXPECT_EQ(display.rootCardinal("_NET_SHOWING_DESKTOP"), 0u);
    EXPECT_TRUE(editor.waitUntil([&] { return windows.activeWindow() == terminal.id(); })) << "the front window is not in front again";

    EXPECT_TRUE(windows.toggleShowingDesktop());
    EXPECT_EQ(display.rootCardinal("_NET_SHOWING_DESKTOP"), 1u);
}

TEST_F(X11WindowSystemTest, ActivatesAnotherApplicationsWindow)
{
    Display *x = display.get();
    const auto activeWindow = [x] {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char *data = nullptr;
        XGetWindowProperty(x, DefaultRootWindow(x), XInternAtom(x, "_NET_ACTIVE_WINDOW", False), 0, 1, False,
                           XA_WINDOW, &type, &format, &count, &after, &data);
        const unsigned long window = data && count == 1 ? *reinterpret_cast<unsigned long *>(data) : 0;
        if (data)
            XFree(data);
        return window;
    };
    // The window manager announces the active window on the root: let the waits see it change.
    XSelectInput(x, DefaultRootWindow(x), PropertyChangeMask);
    TestWindow editor(x, QRect(0, 0, 300, 200), kPid, "tavrix-editor");
    ASSERT_TRUE(editor.showAndWaitUntilManaged());
    TestWindow terminal(x, QRect(90, 90, 300, 200), kPid + 1, "tavrix-terminal");
    ASSERT_TRUE(terminal.showAndWaitUntilManaged());
    ASSERT_TRUE(terminal.waitUntil([&] { return activeWindow() == terminal.id(); }));

    EXPECT_TRUE(windows.activate(editor.id()));
    EXPECT_TRUE(editor.waitUntil([&] { return activeWindow() == editor.id(); }));
    EXPECT_EQ(windows.focusedWindow(kPid), editor.id());
}

TEST_F(X11WindowSystemTest, ListsTheManagedWindowsFrontMostFirstWithTheirFramesAndStates)
{
    TestWindow back(display.get(), QRect(100, 100, 300, 200), kPid, "tavrix-back");
    ASSERT_TRUE(back.showAndWaitUntilManaged());
    TestWindow hidden(display.get(), QRect(500, 100, 300, 200), kPid + 1, "tavrix-hidden");
    ASSERT_TRUE(hidden.showAndWaitUntilManaged());
    ASSERT_TRUE(hidden.minimise());
    TestWindow front(display.get(), QRect(200, 300, 400, 250), kPid + 2, "tavrix-front");
    ASSERT_TRUE(front.showAndWaitUntilManaged());

    const auto clients = windows.stackedClients();
    ASSERT_EQ(clients.size(), 3u);
    const TestWindow *expected[] = {&front, &hidden, &back};
    for (std::size_t i = 0; i < clients.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(clients[i].id, expected[i]->id());
        EXPECT_EQ(clients[i].type, QString());
        EXPECT_EQ(clients[i].desktop, tavrix::platform::ClientWindow::Desktop::current);
    }
    // A minimised window's frame is wherever the window manager parks it.
    EXPECT_EQ(clients[0].frame, front.frameOnServer());
    EXPECT_EQ(clients[2].frame, back.frameOnServer());
    EXPECT_EQ(clients[0].pid, kPid + 2);
    EXPECT_EQ(clients[2].pid, kPid);
    EXPECT_TRUE(clients[1].states.contains(QStringLiteral("_NET_WM_STATE_HIDDEN")));
    EXPECT_FALSE(clients[0].states.contains(QStringLiteral("_NET_WM_STATE_HIDDEN")));
}
