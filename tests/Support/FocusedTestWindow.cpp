#include "tests/Support/FocusedTestWindow.h"
#include "tests/Support/XDisplay.h"

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <utility>
#include <stdexcept>

namespace tavrix::test {

FocusedTestWindow::FocusedTestWindow() : FocusedTestWindow(QRect(10, 10, 200, 100), 0) {}

FocusedTestWindow::FocusedTestWindow(const QRect &area, unsigned long background) : m_display(XOpenDisplay(nullptr))
{
    create(area, background, nullptr);
}

FocusedTestWindow::FocusedTestWindow(const Identity &identity) : m_display(XOpenDisplay(nullptr))
{
    create(QRect(10, 10, 200, 100), 0, &identity);
}

void FocusedTestWindow::create(const QRect &area, unsigned long background, const Identity *identity)
{
    if (!m_display)
        throw std::runtime_error("x11 tests need DISPLAY: run them through launchers/with-xvfb");
    m_window = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), area.x(), area.y(), unsigned(area.width()),
                                   unsigned(area.height()), 0, 0, background);
    // Where the test asks, not where the window manager would place it.
    XSizeHints hints{};
    hints.flags = USPosition | USSize;
    hints.x = area.x();
    hints.y = area.y();
    hints.width = area.width();
    hints.height = area.height();
    XSetWMNormalHints(m_display, m_window, &hints);
    if (identity) {
        QByteArray className = identity->wmClass.toUtf8();
        XClassHint classHint{className.data(), className.data()};
        XSetClassHint(m_display, m_window, &classHint);
        const QByteArray title = identity->title.toUtf8();
        const Atom utf8 = XInternAtom(m_display, "UTF8_STRING", False);
        XChangeProperty(m_display, m_window, XInternAtom(m_display, "_NET_WM_NAME", False), utf8, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(title.constData()), int(title.size()));
        const long pid = long(identity->pid);
        XChangeProperty(m_display, m_window, XInternAtom(m_display, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(&pid), 1);
    }
    XSelectInput(m_display, m_window, KeyPressMask | ButtonPressMask | StructureNotifyMask | FocusChangeMask);
    XMapRaised(m_display, m_window);
    XEvent event;
    do
        XWindowEvent(m_display, m_window, StructureNotifyMask, &event);
    while (event.type != MapNotify);
    XSetInputFocus(m_display, m_window, RevertToParent, CurrentTime);
    XSync(m_display, False);
}

FocusedTestWindow::~FocusedTestWindow()
{
    XDestroyWindow(m_display, m_window);
    XCloseDisplay(m_display);
}

QStringList FocusedTestWindow::takeKeyPresses()
{
    return takePresses(false);
}

QStringList FocusedTestWindow::takePresses(bool withModifiers)
{
    XSync(m_display, False);
    QStringList presses;
    XEvent event;
    while (XCheckTypedWindowEvent(m_display, m_window, KeyPress, &event)) {
        const KeySym keysym = XLookupKeysym(&event.xkey, 0);
        QString press;
        if (withModifiers) {
            const std::pair<unsigned int, const char *> modifiers[] = {
                {ShiftMask, "Shift+"}, {ControlMask, "Ctrl+"}, {Mod1Mask, "Alt+"}, {Mod4Mask, "Super+"}};
            for (const auto &[mask, name] : modifiers)
                if (event.xkey.state & mask)
                    press += QLatin1String(name);
        }
        presses << press + QString::fromLatin1(XKeysymToString(keysym));
    }
    return presses;
}

QStringList FocusedTestWindow::waitForKeyPresses(int count, int timeoutMs)
{
    return waitFor(count, timeoutMs, false);
}

QStringList FocusedTestWindow::waitForChords(int count, int timeoutMs)
{
    return waitFor(count, timeoutMs, true);
}

QStringList FocusedTestWindow::waitFor(int count, int timeoutMs, bool withModifiers)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    QStringList presses = takePresses(withModifiers);
    while (presses.size() < count) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd wait{ConnectionNumber(m_display), POLLIN, 0};
        if (left.count() <= 0 || poll(&wait, 1, static_cast<int>(left.count())) <= 0)
            break;
        presses += takePresses(withModifiers);
    }
    return presses;
}

bool FocusedTestWindow::waitForFocus(int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        Window focus = 0;
        int revertTo = 0;
        XGetInputFocus(m_display, &focus, &revertTo);
        if (focus == m_window)
            return true;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        // A FocusIn wakes the wait; the bound covers a focus given to a child or taken back.
        pollfd wait{ConnectionNumber(m_display), POLLIN, 0};
        poll(&wait, 1, static_cast<int>(std::min<long>(left.count(), 50)));
        XEvent event;
        while (XCheckTypedWindowEvent(m_display, m_window, FocusIn, &event)
               || XCheckTypedWindowEvent(m_display, m_window, FocusOut, &event)) {
        }
    }
}

::testing::AssertionResult FocusedTestWindow::keyboardIsBack()
{
    if (!waitForFocus())
        return ::testing::AssertionFailure() << "the focus did not come back";
    if (!XDisplay::postKeys({QStringLiteral("down:b"), QStringLiteral("up:b")}))
        return ::testing::AssertionFailure() << "the key driver failed";
    const QStringList presses = waitForKeyPresses(1);
    if (presses != QStringList{QStringLiteral("b")})
        return ::testing::AssertionFailure() << "a key typed after the close went elsewhere: "
                                             << presses.join(QLatin1Char(' ')).toStdString();
    return ::testing::AssertionSuccess();
}

QList<QPoint> FocusedTestWindow::waitForClicks(int count, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    QList<QPoint> clicks;
    for (;;) {
        XSync(m_display, False);
        XEvent event;
        while (XCheckTypedWindowEvent(m_display, m_window, ButtonPress, &event))
            clicks << QPoint(event.xbutton.x_root, event.xbutton.y_root);
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd wait{ConnectionNumber(m_display), POLLIN, 0};
        if (clicks.size() >= count || left.count() <= 0 || poll(&wait, 1, static_cast<int>(left.count())) <= 0)
            return clicks;
    }
}

} // namespace tavrix::test
