#include "WindowWatch.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/XTest.h>

#include <poll.h>
#include <sys/socket.h>
#include <time.h>

#include <algorithm>
#include <functional>

namespace {

// Windows vanish between an event and the next request about them; such errors mean nothing here.
int ignoreErrors(Display *, XErrorEvent *)
{
    return 0;
}

void eachWindow(Display *display, Window parent, const std::function<void(Window)> &visit)
{
    Window root = 0, up = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, parent, &root, &up, &children, &count))
        return;
    for (unsigned int i = 0; i < count; ++i) {
        visit(children[i]);
        eachWindow(display, children[i], visit);
    }
    if (children)
        XFree(children);
}

long long cardinal(Display *display, Window window, const char *name)
{
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char *data = nullptr;
    const Atom property = XInternAtom(display, name, False);
    long long value = -1;
    if (XGetWindowProperty(display, window, property, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after, &data) == Success && data) {
        if (items == 1 && format == 32)
            value = static_cast<long long>(*reinterpret_cast<unsigned long *>(data));
        XFree(data);
    }
    return value;
}

} // namespace

WindowWatch::WindowWatch()
{
    XSetErrorHandler(ignoreErrors);
    m_display = XOpenDisplay(nullptr);
    if (!m_display) {
        m_problem = QStringLiteral("cannot open the display; run under tests/Support/launchers/with-xvfb");
        return;
    }
    int damageError = 0, xtestEvent = 0, xtestError = 0, major = 0, minor = 0;
    if (!XDamageQueryExtension(m_display, &m_damageEvent, &damageError))
        m_problem = QStringLiteral("the X server has no DAMAGE extension");
    else if (!XTestQueryExtension(m_display, &xtestEvent, &xtestError, &major, &minor))
        m_problem = QStringLiteral("the X server has no XTEST extension");
    XSelectInput(m_display, DefaultRootWindow(m_display), SubstructureNotifyMask);
}

WindowWatch::~WindowWatch()
{
    if (m_display)
        XCloseDisplay(m_display);
}

long long WindowWatch::serverPid() const
{
    ucred peer{};
    socklen_t size = sizeof peer;
    if (!m_display || getsockopt(ConnectionNumber(m_display), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0)
        return 0;
    return peer.pid;
}

double WindowWatch::now()
{
    timespec time{};
    clock_gettime(CLOCK_MONOTONIC, &time);
    return double(time.tv_sec) * 1e3 + double(time.tv_nsec) / 1e6;
}

bool WindowWatch::waitForWindowManager(int timeoutMs)
{
    const Atom check = XInternAtom(m_display, "_NET_SUPPORTING_WM_CHECK", False);
    const double deadline = now() + timeoutMs;
    while (now() < deadline) {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char *data = nullptr;
        if (XGetWindowProperty(m_display, DefaultRootWindow(m_display), check, 0, 1, False, XA_WINDOW, &type, &format, &items, &after, &data) == Success
            && data) {
            XFree(data);
            if (items == 1)
                return true;
        }
        drain(50);
    }
    return false;
}

void WindowWatch::postKey(const char *keysym, bool press)
{
    XTestFakeKeyEvent(m_display, XKeysymToKeycode(m_display, XStringToKeysym(keysym)), press ? True : False, CurrentTime);
    XSync(m_display, False);
}

void WindowWatch::parkPointer()
{
    XTestFakeMotionEvent(m_display, -1, 0, 0, CurrentTime);
    XSync(m_display, False);
}

WindowWatch::Window WindowWatch::largestWindowOf(long long pid)
{
    Window best = 0;
    long long bestArea = 0;
    eachWindow(m_display, DefaultRootWindow(m_display), [&](Window window) {
        if (cardinal(m_display, window, "_NET_WM_PID") != pid)
            return;
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(m_display, window, &attributes) || attributes.map_state != IsViewable)
            return;
        const long long area = static_cast<long long>(attributes.width) * attributes.height;
        if (area > bestArea) {
            bestArea = area;
            best = window;
        }
    });
    return best;
}

void WindowWatch::watch(Window window)
{
    if (m_damages.count(window))
        return;
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(m_display, window, &attributes) || attributes.c_class != InputOutput)
        return;
    XSelectInput(m_display, window, StructureNotifyMask);
    m_damages[window] = XDamageCreate(m_display, window, XDamageReportNonEmpty);
    XSync(m_display, False);
}

void WindowWatch::watchNewWindows(bool on)
{
    m_watchNew = on;
}

bool WindowWatch::nextEvent(double deadline, XEvent &event)
{
    while (!XPending(m_display)) {
        const double left = deadline - now();
        if (left <= 0)
            return false;
        pollfd connection{ConnectionNumber(m_display), POLLIN, 0};
        poll(&connection, 1, int(left) + 1);
    }
    XNextEvent(m_display, &event);
    if (event.type == CreateNotify && m_watchNew)
        watch(event.xcreatewindow.window);
    if (event.type == DestroyNotify) {
        if (const auto found = m_damages.find(event.xdestroywindow.window); found != m_damages.end())
            m_damages.erase(found); // the server freed the damage object with its window
    }
    if (event.type == m_damageEvent + XDamageNotify)
        XDamageSubtract(m_display, reinterpret_cast<XDamageNotifyEvent &>(event).damage, None, None);
    return true;
}

bool WindowWatch::isClientWindow(Window window) const
{
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(m_display, window, &attributes))
        return false;
    XClassHint hint{};
    const bool named = XGetClassHint(m_display, window, &hint);
    if (named) {
        XFree(hint.res_name);
        XFree(hint.res_class);
    }
    return named || attributes.override_redirect;
}

double WindowWatch::drawnShare(Window window) const
{
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(m_display, window, &attributes) || attributes.width <= 0 || attributes.height <= 0)
        return 0;
    XImage *image = XGetImage(m_display, window, 0, 0, unsigned(attributes.width), unsigned(attributes.height), AllPlanes, ZPixmap);
    if (!image)
        return 0;
    const unsigned long mask = attributes.depth == 32 ? 0xff000000ul : 0x00fffffful;
    long long drawn = 0;
    for (int y = 0; y < image->height; ++y)
        for (int x = 0; x < image->width; ++x)
            drawn += (XGetPixel(image, x, y) & mask) != 0;
    XDestroyImage(image);
    return double(drawn) / (double(attributes.width) * attributes.height);
}

WindowWatch::Timeline WindowWatch::awaitPicture(double since, Window only, int quietMs, int timeoutMs)
{
    Timeline timeline;
    timeline.window = only;
    const double deadline = now() + timeoutMs;
    double lastFrame = -1;
    XEvent event;
    while (true) {
        const double quietUntil = lastFrame >= 0 && timeline.firstPicture >= 0 ? since + lastFrame + quietMs : deadline;
        if (!nextEvent(std::min(deadline, quietUntil), event))
            break;
        const double at = now() - since;
        if (event.type == MapNotify) {
            const Window window = event.xmap.window;
            if (timeline.mapped < 0 && (only ? window == only : isClientWindow(window))) {
                timeline.window = window;
                timeline.mapped = at;
            }
        } else if (event.type == m_damageEvent + XDamageNotify) {
            const Window window = reinterpret_cast<XDamageNotifyEvent &>(event).drawable;
            if (timeline.mapped < 0 || window != timeline.window)
                continue;
            ++timeline.frames;
            lastFrame = at;
            if (timeline.firstPicture < 0 && drawnShare(window) >= 0.05)
                timeline.firstPicture = at;
        }
    }
    timeline.finalPicture = lastFrame;
    return timeline;
}

bool WindowWatch::awaitUnmap(Window window, int timeoutMs)
{
    const double deadline = now() + timeoutMs;
    XEvent event;
    while (nextEvent(deadline, event))
        if (event.type == UnmapNotify && event.xunmap.window == window)
            return true;
    return false;
}

void WindowWatch::drain(int ms)
{
    const double deadline = now() + ms;
    XEvent event;
    while (nextEvent(deadline, event)) {
    }
}
