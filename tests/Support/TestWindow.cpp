#include "tests/Support/TestWindow.h"

#include "tests/Support/XDisplay.h"

#include <QDeadlineTimer>
#include <QProcess>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <functional>
#include <poll.h>
#include <utility>

namespace tavrix::test {

TestWindow::TestWindow(Display *display, const QRect &geometry, qint64 pid, const char *wmClass)
    : m_display(display)
{
    m_window = XCreateSimpleWindow(display, DefaultRootWindow(display), geometry.x(), geometry.y(),
                                   unsigned(geometry.width()), unsigned(geometry.height()), 0, 0, 0xffffff);
    const unsigned long pidValue = static_cast<unsigned long>(pid);
    XChangeProperty(display, m_window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(&pidValue), 1);
    XClassHint hint{const_cast<char *>(wmClass), const_cast<char *>(wmClass)};
    XSetClassHint(display, m_window, &hint);
    // Place it where asked, not where the window manager would like to.
    XSizeHints sizeHints{};
    sizeHints.flags = USPosition | USSize;
    sizeHints.x = geometry.x();
    sizeHints.y = geometry.y();
    sizeHints.width = geometry.width();
    sizeHints.height = geometry.height();
    XSetWMNormalHints(display, m_window, &sizeHints);
    XSelectInput(display, m_window, StructureNotifyMask | PropertyChangeMask);
}

TestWindow::~TestWindow()
{
    XDestroyWindow(m_display, m_window);
    XSync(m_display, False);
}

bool TestWindow::waitUntil(const std::function<bool()> &done, int timeoutMs) const
{
    const QDeadlineTimer deadline(timeoutMs);
    XSync(m_display, False);
    while (!done()) {
        // Events read while `done` asked the server may tell of changes it missed.
        if (XEventsQueued(m_display, QueuedAlready) > 0) {
            while (XEventsQueued(m_display, QueuedAlready) > 0) {
                XEvent event;
                XNextEvent(m_display, &event);
            }
            continue;
        }
        pollfd wait{ConnectionNumber(m_display), POLLIN, 0};
        if (deadline.hasExpired() || poll(&wait, 1, int(deadline.remainingTime())) <= 0)
            return done();
        XEventsQueued(m_display, QueuedAfterReading);
    }
    return true;
}

bool TestWindow::showAndWaitUntilManaged()
{
    const auto managed = [&] {
        return XDisplay::values(m_display, m_window, "_NET_FRAME_EXTENTS", XA_CARDINAL).size() == 4
            && XDisplay::values(m_display, m_window, "WM_STATE", XInternAtom(m_display, "WM_STATE", False)).size() >= 1;
    };
    XMapWindow(m_display, m_window);
    if (waitUntil(managed, 2000))
        return true;
    // Right after openbox starts, a window now and then stays unframed: map it once more.
    XUnmapWindow(m_display, m_window);
    XMapWindow(m_display, m_window);
    return waitUntil(managed);
}

std::optional<QRect> TestWindow::frameOnServer() const
{
    Window current = m_window;
    const Window root = DefaultRootWindow(m_display);
    for (;;) {
        Window rootReturn = None, parent = None;
        Window *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(m_display, current, &rootReturn, &parent, &children, &count))
            return std::nullopt;
        if (children)
            XFree(children);
        if (parent == root)
            break;
        current = parent;
    }
    Window rootReturn = None;
    int x = 0, y = 0;
    unsigned int width = 0, height = 0, border = 0, depth = 0;
    if (!XGetGeometry(m_display, current, &rootReturn, &x, &y, &width, &height, &border, &depth))
        return std::nullopt;
    return QRect(x, y, int(width + 2 * border), int(height + 2 * border));
}

bool TestWindow::hasState(const char *stateAtom) const
{
    const auto states = XDisplay::values(m_display, m_window, "_NET_WM_STATE", XA_ATOM);
    return std::find(states.begin(), states.end(), XInternAtom(m_display, stateAtom, False)) != states.end();
}

bool TestWindow::setState(const char *stateAtom, bool on)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = m_window;
    event.xclient.message_type = XInternAtom(m_display, "_NET_WM_STATE", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = on ? 1 : 0;
    event.xclient.data.l[1] = long(XInternAtom(m_display, stateAtom, False));
    event.xclient.data.l[3] = 2;
    XSendEvent(m_display, DefaultRootWindow(m_display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    return waitUntil([&] { return hasState(stateAtom) == on; });
}

bool TestWindow::isMinimised() const
{
    const auto state = XDisplay::values(m_display, m_window, "WM_STATE", XInternAtom(m_display, "WM_STATE", False));
    return !state.empty() && state.front() == IconicState;
}

bool TestWindow::minimise()
{
    XIconifyWindow(m_display, m_window, DefaultScreen(m_display));
    return waitUntil([&] { return isMinimised(); });
}

namespace {
bool screenIsSplit = false;
}

bool splitScreenIntoTwoMonitors()
{
    screenIsSplit = true;
    return QProcess::execute(QStringLiteral("xrandr"), {QStringLiteral("--setmonitor"), QStringLiteral("tavrix-left"),
                                                        QStringLiteral("720/190x900/240+0+0"), QStringLiteral("screen")})
        == 0
        && QProcess::execute(QStringLiteral("xrandr"),
                             {QStringLiteral("--setmonitor"), QStringLiteral("tavrix-right"),
                              QStringLiteral("720/190x900/240+720+0"), QStringLiteral("none")})
        == 0;
}

void joinSplitMonitors()
{
    if (!std::exchange(screenIsSplit, false))
        return;
    for (const QString &monitor : {QStringLiteral("tavrix-left"), QStringLiteral("tavrix-right")})
        QProcess::execute(QStringLiteral("xrandr"), {QStringLiteral("--delmonitor"), monitor});
}

} // namespace tavrix::test
