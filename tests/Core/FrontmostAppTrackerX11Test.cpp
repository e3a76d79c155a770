#include "DAVev/Core/FrontmostAppTracker.h"
#include "Platform/Application/X11ActiveApplicationWatcher.h"
#include "tests/Support/XDisplay.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <poll.h>

using tavrix::FrontmostAppTracker;
using tavrix::platform::ActiveApplication;
using tavrix::platform::X11ActiveApplicationWatcher;

namespace {

// A mapped window claiming to belong to the process `pid`, of class `wmClass`.
unsigned long openWindow(Display *display, long pid, const char *wmClass, const char *applicationId = nullptr)
{
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 20, 20, 160, 90, 0, 0, 0);
    XClassHint hint{const_cast<char *>("instance"), const_cast<char *>(wmClass)};
    XSetClassHint(display, window, &hint);
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char *>(&pid), 1);
    if (applicationId)
        XChangeProperty(display, window, XInternAtom(display, "_GTK_APPLICATION_ID", False),
                        XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(applicationId), int(strlen(applicationId)));
    XSelectInput(display, window, StructureNotifyMask);
    XMapWindow(display, window);
    XEvent event;
    do
        XWindowEvent(display, window, StructureNotifyMask, &event);
    while (event.type != MapNotify);
    return window;
}

// Asks the window manager to activate `window` and waits until it says so on the root.
bool activate(Display *display, unsigned long window)
{
    const Window root = DefaultRootWindow(display);
    const Atom active = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    XSelectInput(display, root, PropertyChangeMask);
    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.window = window;
    message.xclient.message_type = active;
    message.xclient.format = 32;
    message.xclient.data.l[0] = 2; // from a pager: obeyed at once
    message.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &message);
    XFlush(display);
    for (;;) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char *data = nullptr;
        bool done = false;
        if (XGetWindowProperty(display, root, active, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data) == Success
            && count == 1)
            done = *reinterpret_cast<unsigned long *>(data) == window;
        if (data)
            XFree(data);
        if (done)
            return true;
        pollfd wait{ConnectionNumber(display), POLLIN, 0};
        if (XPending(display) == 0 && poll(&wait, 1, 5000) <= 0)
            return false;
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
        }
    }
}

} // namespace

TEST(FrontmostAppTracker, FollowsTheActiveWindowOfTheDesktop)
{
    tavrix::test::XDisplay display;
    ASSERT_TRUE(display.waitForWindowManager());
    const qint64 ownPid = QCoreApplication::applicationPid();
    const unsigned long editor = openWindow(display.get(), 31000, "Editor", "org.example.Editor");
    const unsigned long terminal = openWindow(display.get(), 32000, "XTerm");
    const unsigned long ours = openWindow(display.get(), long(ownPid), "Tavrix");

    ASSERT_TRUE(activate(display.get(), editor));
    X11ActiveApplicationWatcher watcher;
    FrontmostAppTracker tracker(ownPid);
    tracker.start(watcher);
    EXPECT_EQ(tracker.lastApp(), (ActiveApplication{31000, "org.example.Editor", "Editor"}));

    ASSERT_TRUE(activate(display.get(), terminal));
    watcher.processPendingEvents();
    EXPECT_EQ(tracker.lastApp(), (ActiveApplication{32000, "", "XTerm"}));

    ASSERT_TRUE(activate(display.get(), ours));
    watcher.processPendingEvents();
    EXPECT_EQ(tracker.lastApp()->pid, 32000) << "activating this application changes nothing";
    EXPECT_EQ(watcher.frontmost()->pid, ownPid);
}
