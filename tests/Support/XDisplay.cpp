#include "tests/Support/XDisplay.h"
#include "tests/Support/TestPaths.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QTest>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/shape.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <poll.h>
#include <stdexcept>
#include <vector>

namespace tavrix::test {

XDisplay::XDisplay() : m_display(XOpenDisplay(nullptr))
{
    if (!m_display)
        throw std::runtime_error("x11 tests need DISPLAY: run them through launchers/with-xvfb");
}

XDisplay::~XDisplay()
{
    XCloseDisplay(m_display);
}

std::vector<unsigned long> XDisplay::values(Display *display, unsigned long window, const char *property,
                                            unsigned long type)
{
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    std::vector<unsigned long> values;
    if (XGetWindowProperty(display, window, XInternAtom(display, property, False), 0, 1024, False, type, &actualType,
                           &format, &count, &after, &data)
            == Success
        && data && format == 32) {
        const auto *items = reinterpret_cast<unsigned long *>(data);
        values.assign(items, items + count);
    }
    if (data)
        XFree(data);
    return values;
}

unsigned int XDisplay::keycodeAt(const char *keyName) const
{
    XkbDescPtr keyboard = XkbGetMap(m_display, 0, XkbUseCoreKbd);
    if (!keyboard)
        return 0;
    unsigned int found = 0;
    if (XkbGetNames(m_display, XkbKeyNamesMask, keyboard) == Success && keyboard->names) {
        for (int code = keyboard->min_key_code; code <= keyboard->max_key_code && !found; ++code)
            if (std::strncmp(keyboard->names->keys[code].name, keyName, XkbKeyNameLength) == 0)
                found = static_cast<unsigned int>(code);
    }
    XkbFreeKeyboard(keyboard, 0, True);
    return found;
}

XDisplay::FastKeyRepeat::FastKeyRepeat(const XDisplay &display) : m_display(display)
{
    XkbGetAutoRepeatRate(m_display.get(), XkbUseCoreKbd, &m_delay, &m_interval);
    XkbSetAutoRepeatRate(m_display.get(), XkbUseCoreKbd, 50, 20);
    XSync(m_display.get(), False);
}

XDisplay::FastKeyRepeat::~FastKeyRepeat()
{
    XkbSetAutoRepeatRate(m_display.get(), XkbUseCoreKbd, m_delay, m_interval);
    XSync(m_display.get(), False);
}

namespace {

std::optional<unsigned long> cardinal(Display *display, Window window, const char *name)
{
    const std::vector<unsigned long> values = XDisplay::values(display, window, name, XA_CARDINAL);
    return values.empty() ? std::nullopt : std::optional(values.front());
}

// Windows may go while they are looked at; the errors of such requests are expected.
class IgnoredErrors {
public:
    explicit IgnoredErrors(Display *display) : m_display(display), m_previous(XSetErrorHandler(&ignore)) {}
    ~IgnoredErrors()
    {
        XSync(m_display, False);
        XSetErrorHandler(m_previous);
    }
    IgnoredErrors(const IgnoredErrors &) = delete;
    IgnoredErrors &operator=(const IgnoredErrors &) = delete;

private:
    static int ignore(Display *, XErrorEvent *) { return 0; }

    Display *m_display;
    XErrorHandler m_previous;
};

void collectWindowsOf(Display *display, Window window, unsigned long pid, QList<unsigned long> &found)
{
    if (cardinal(display, window, "_NET_WM_PID") == pid)
        found << window;
    Window root = None, parent = None;
    Window *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count))
        return;
    const std::vector<Window> list(children, children + count);
    if (children)
        XFree(children);
    for (const Window child : list)
        collectWindowsOf(display, child, pid, found);
}

// Reads events until `done` holds or the deadline passes.
bool waitForEvents(Display *display, const QDeadlineTimer &deadline, const std::function<bool()> &done)
{
    XSync(display, False);
    while (!done()) {
        pollfd wait{ConnectionNumber(display), POLLIN, 0};
        if (XPending(display) == 0
            && (deadline.hasExpired() || poll(&wait, 1, int(deadline.remainingTime())) <= 0))
            return done();
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
        }
    }
    return true;
}

} // namespace

bool XDisplay::waitForWindowManager(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    const Window root = DefaultRootWindow(m_display);
    XSelectInput(m_display, root, PropertyChangeMask);
    if (!waitForEvents(m_display, deadline,
                       [&] { return values(m_display, root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).size() >= 1; }))
        return false;
    // openbox announces itself before its event loop runs, and until then it answers no
    // request: wait for the answer to one that changes nothing, the frame extents of a
    // window that is never shown.
    const Window probe = XCreateSimpleWindow(m_display, root, 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(m_display, probe, PropertyChangeMask);
    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = probe;
    request.xclient.message_type = XInternAtom(m_display, "_NET_REQUEST_FRAME_EXTENTS", False);
    request.xclient.format = 32;
    const auto answered = [&] { return values(m_display, probe, "_NET_FRAME_EXTENTS", XA_CARDINAL).size() >= 4; };
    // A request that reaches the root before openbox listens there is lost: ask again.
    bool ready = false;
    while (!ready && !deadline.hasExpired()) {
        XSendEvent(m_display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &request);
        ready = waitForEvents(m_display, std::min(deadline, QDeadlineTimer(500)), answered);
    }
    XDestroyWindow(m_display, probe);
    XSync(m_display, False);
    return ready;
}

bool XDisplay::postKeys(const QStringList &events)
{
    // A loaded machine now and then fails to start the driver; that is no verdict on the keys.
    for (int attempt = 0; attempt < 3; ++attempt) {
        QProcess driver;
        driver.setProcessChannelMode(QProcess::ForwardedChannels);
        driver.start(test::xtestKeysProgram(), events);
        if (!driver.waitForFinished(30000)) {
            std::fprintf(stderr, "postKeys: the key driver did not run: %s\n", qPrintable(driver.errorString()));
            if (driver.error() == QProcess::FailedToStart)
                continue;
            return false;
        }
        if (driver.exitStatus() != QProcess::NormalExit || driver.exitCode() != 0)
            std::fprintf(stderr, "postKeys: the key driver failed (%s, exit %d)\n", qPrintable(driver.errorString()),
                         driver.exitCode());
        return driver.exitStatus() == QProcess::NormalExit && driver.exitCode() == 0;
    }
    return false;
}

bool XDisplay::keyboardGrabbed() const
{
    const int result = XGrabKeyboard(m_display, DefaultRootWindow(m_display), False, GrabModeAsync, GrabModeAsync, CurrentTime);
    if (result == GrabSuccess)
        XUngrabKeyboard(m_display, CurrentTime);
    XSync(m_display, False);
    return result == AlreadyGrabbed;
}

bool XDisplay::isKeyDown(const char *keysymName) const
{
    char keys[32];
    XQueryKeymap(m_display, keys);
    const KeyCode code = XKeysymToKeycode(m_display, XStringToKeysym(keysymName));
    return code != 0 && (keys[code / 8] & (1 << (code % 8))) != 0;
}

void XDisplay::movePointer(const QPoint &position) const
{
    XTestFakeMotionEvent(m_display, -1, position.x(), position.y(), CurrentTime);
    XSync(m_display, False);
}

void XDisplay::press(unsigned int button) const
{
    XTestFakeButtonEvent(m_display, button, True, CurrentTime);
    XSync(m_display, False);
}

void XDisplay::release(unsigned int button) const
{
    XTestFakeButtonEvent(m_display, button, False, CurrentTime);
    XSync(m_display, False);
}

bool XDisplay::click(unsigned int button) const
{
    press(button);
    release(button);
    // A window manager's synchronous grab holds the pointer after the press: the release waits
    // in the server's queue, and a pointer moved before it is let go would carry it along.
    const unsigned int mask = Button1Mask << (button - 1);
    const QDeadlineTimer deadline(10000);
    while ((buttonsDown() & mask) != 0) {
        if (deadline.hasExpired())
            return false;
        poll(nullptr, 0, 5);
    }
    return true;
}

bool XDisplay::clickAt(const QPoint &position, unsigned int button) const
{
    movePointer(position);
    return click(button);
}

void XDisplay::dragOut(const QRect &region) const
{
    movePointer(region.topLeft());
    press();
    movePointer(region.center());
    movePointer(region.topLeft() + QPoint(region.width(), region.height()));
    release();
}

bool XDisplay::doubleClick(unsigned int button) const
{
    return click(button) && click(button);
}

unsigned int XDisplay::buttonsDown() const
{
    Window root = None;
    Window child = None;
    int rootX = 0;
    int rootY = 0;
    int x = 0;
    int y = 0;
    unsigned int mask = 0;
    XQueryPointer(m_display, DefaultRootWindow(m_display), &root, &child, &rootX, &rootY, &x, &y, &mask);
    return mask & (Button1Mask | Button2Mask | Button3Mask | Button4Mask | Button5Mask);
}

QList<unsigned long> XDisplay::windowsOfProcess(qint64 pid) const
{
    const IgnoredErrors guard(m_display);
    QList<unsigned long> found;
    collectWindowsOf(m_display, DefaultRootWindow(m_display), static_cast<unsigned long>(pid), found);
    return found;
}

bool XDisplay::isViewable(unsigned long window) const
{
    const IgnoredErrors guard(m_display);
    XWindowAttributes attributes{};
    return XGetWindowAttributes(m_display, window, &attributes) && attributes.map_state == IsViewable;
}

namespace {

// The child of the root that holds `window`, or None.
Window topLevelOf(Display *display, Window window)
{
    const Window root = DefaultRootWindow(display);
    for (;;) {
        Window treeRoot = None;
        Window parent = None;
        Window *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, window, &treeRoot, &parent, &children, &count))
            return None;
        if (children)
            XFree(children);
        if (parent == root || parent == None)
            return parent == root ? window : None;
        window = parent;
    }
}

} // namespace

bool XDisplay::isAbove(unsigned long upper, unsigned long lower) const
{
    const IgnoredErrors guard(m_display);
    const Window upperTop = topLevelOf(m_display, upper);
    const Window lowerTop = topLevelOf(m_display, lower);
    Window root = None;
    Window parent = None;
    Window *children = nullptr;
    unsigned int count = 0;
    if (upperTop == None || lowerTop == None || !XQueryTree(m_display, DefaultRootWindow(m_display), &root, &parent, &children, &count))
        return false;
    // Bottom first.
    const std::vector<Window> stack(children, children + count);
    XFree(children);
    const auto upperAt = std::find(stack.begin(), stack.end(), upperTop);
    const auto lowerAt = std::find(stack.begin(), stack.end(), lowerTop);
    return upperAt != stack.end() && lowerAt != stack.end() && upperAt > lowerAt;
}

QSize XDisplay::size(unsigned long window) const
{
    const IgnoredErrors guard(m_display);
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(m_display, window, &attributes))
        return {};
    return {attributes.width, attributes.height};
}

QRect XDisplay::geometry(unsigned long window) const
{
    const IgnoredErrors guard(m_display);
    XWindowAttributes attributes{};
    Window child = None;
    int x = 0;
    int y = 0;
    if (!XGetWindowAttributes(m_display, window, &attributes)
        || !XTranslateCoordinates(m_display, window, attributes.root, 0, 0, &x, &y, &child))
        return {};
    return {x, y, attributes.width, attributes.height};
}

std::optional<QRect> XDisplay::placedGeometry(unsigned long window, int timeoutMs) const
{
    QRect previous;
    QRect now;
    const bool settled = QTest::qWaitFor(
        [&] {
            now = geometry(window);
            const bool same = now == previous;
            previous = now;
            QTest::qWait(200);
            return same;
        },
        timeoutMs);
    return settled ? std::optional(now) : std::nullopt;
}

std::optional<unsigned long> XDisplay::rootCardinal(const char *name) const
{
    return cardinal(m_display, DefaultRootWindow(m_display), name);
}

std::optional<unsigned long> XDisplay::activeWindow() const
{
    const std::vector<unsigned long> active = values(m_display, DefaultRootWindow(m_display), "_NET_ACTIVE_WINDOW", XA_WINDOW);
    return active.empty() ? std::nullopt : std::optional<unsigned long>(active.front());
}

QImage XDisplay::image(unsigned long window) const
{
    const IgnoredErrors guard(m_display);
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(m_display, window, &attributes) || attributes.map_state != IsViewable)
        return {};
    XImage *pixels = XGetImage(m_display, window, 0, 0, unsigned(attributes.width), unsigned(attributes.height),
                               AllPlanes, ZPixmap);
    if (!pixels)
        return {};
    QImage result;
    // Xvfb runs on this machine: 32-bit pixels in the host's order, as QImage keeps them.
    if (pixels->bits_per_pixel == 32 && pixels->red_mask == 0xff0000)
        result = QImage(reinterpret_cast<const uchar *>(pixels->data), pixels->width, pixels->height,
                        pixels->bytes_per_line,
                        attributes.depth == 32 ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32)
                     .copy();
    XDestroyImage(pixels);
    return result;
}

QRegion XDisplay::shape(unsigned long window) const
{
    const IgnoredErrors guard(m_display);
    int count = 0;
    int ordering = 0;
    XRectangle *rectangles = XShapeGetRectangles(m_display, window, ShapeBounding, &count, &ordering);
    QRegion region;
    for (int i = 0; i < count; ++i)
        region += QRect(rectangles[i].x, rectangles[i].y, rectangles[i].width, rectangles[i].height);
    if (rectangles)
        XFree(rectangles);
    return region;
}

} // namespace tavrix::test
