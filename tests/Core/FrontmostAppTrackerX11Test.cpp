#include "DAVev/Core/FrontmostAppTracker.h"
#include "Platform/Application/X11ActiveApplicationWatcher.h"
#include "tests/Support/Patience.h"
#include "tests/Support/TestWindow.h"
#include "tests/Support/XDisplay.h"

#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>


using tavrix::FrontmostAppTracker;
using tavrix::platform::ActiveApplication;
using tavrix::platform::X11ActiveApplicationWatcher;
using tavrix::test::TestWindow;

namespace {

// A window of the process `pid`, of class `wmClass`, shown and managed: the window manager
// focuses a new window when it takes it over, so that must be over before a test activates one.
std::unique_ptr<TestWindow> openWindow(Display *display, qint64 pid, const char *wmClass,
                                       const char *applicationId = nullptr)
{
    auto window = std::make_unique<TestWindow>(display, QRect(20, 20, 160, 90), pid, wmClass);
    if (applicationId)
        XChangeProperty(display, window->id(), XInternAtom(display, "_GTK_APPLICATION_ID", False),
                        XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(applicationId), int(strlen(applicationId)));
    EXPECT_TRUE(window->showAndWaitUntilManaged());
    return window;
}

unsigned long activeWindow(Display *display)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    unsigned long window = None;
    if (XGetWindowProperty(display, DefaultRootWindow(display), XInternAtom(display, "_NET_ACTIVE_WINDOW", False), 0, 1,
                           False, XA_WINDOW, &type, &format, &count, &after, &data)
            == Success
        && count == 1)
        window = *reinterpret_cast<unsigned long *>(data);
    if (data)
        XFree(data);
    return window;
}

// Asks the window manager to activate `window` and waits until the root names it and still
// does once the window manager has handled all sent before: it focuses each window it takes
// over, and such a focus change can land after ours.
bool activate(tavrix::test::XDisplay &display, const TestWindow &window)
{
    Display *x = display.get();
    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.window = window.id();
    message.xclient.message_type = XInternAtom(x, "_NET_ACTIVE_WINDOW", False);
    message.xclient.format = 32;
    message.xclient.data.l[0] = 2; // from a pager: obeyed at once
    message.xclient.data.l[1] = CurrentTime;
    const auto isActive = [&] { return activeWindow(x) == window.id(); };
    for (int attempt = 0; attempt < 3; ++attempt) {
        XSelectInput(x, DefaultRootWindow(x), PropertyChangeMask);
        XSendEvent(x, DefaultRootWindow(x), False, SubstructureRedirectMask | SubstructureNotifyMask, &message);
        if (window.waitUntil(isActive, 5000) && display.waitForWindowManager() && isActive())
            return true;
    }
    return false;
}

} // namespace

TEST(FrontmostAppTracker, FollowsTheActiveWindowOfTheDesktop)
{
    tavrix::test::XDisplay display;
    ASSERT_TRUE(display.waitForWindowManager());
    const qint64 ownPid = QCoreApplication::applicationPid();
    const auto editor = openWindow(display.get(), 31000, "Editor", "org.example.Editor");
    const auto terminal = openWindow(display.get(), 32000, "XTerm");
    const auto ours = openWindow(display.get(), ownPid, "Tavrix");

    ASSERT_TRUE(activate(display, *editor));
    X11ActiveApplicationWatcher watcher;
    FrontmostAppTracker tracker(ownPid);
    tracker.start(watcher);
    EXPECT_EQ(tracker.lastApp(), (ActiveApplication{31000, "org.example.Editor", "Editor"}));

    // The watcher's own connection hears each change after the test's does: wait for its report.
    std::vector<qint64> reported;
    QObject::connect(&watcher, &X11ActiveApplicationWatcher::activated,
                     [&](const ActiveApplication &application) { reported.push_back(application.pid); });
    const auto reportedOnce = [&](qint64 pid) {
        return QTest::qWaitFor([&] {
            watcher.processPendingEvents();
            return std::find(reported.begin(), reported.end(), pid) != reported.end();
        }, tavrix::test::patienceMs);
    };
    ASSERT_TRUE(activate(display, *terminal));
    ASSERT_TRUE(reportedOnce(32000));
    EXPECT_EQ(tracker.lastApp(), (ActiveApplication{32000, "", "XTerm"}));

    ASSERT_TRUE(activate(display, *ours));
    ASSERT_TRUE(reportedOnce(ownPid));
    EXPECT_EQ(tracker.lastApp()->pid, 32000) << "activating this application changes nothing";
    EXPECT_EQ(watcher.frontmost()->pid, ownPid);
}
