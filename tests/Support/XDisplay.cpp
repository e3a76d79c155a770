#include "tests/Support/XDisplay.h"

#include <QProcess>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <poll.h>
#include <stdexcept>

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

bool XDisplay::waitForWindowManager(int timeoutMs)
{
    const Window root = DefaultRootWindow(m_display);
    const Atom check = XInternAtom(m_display, "_NET_SUPPORTING_WM_CHECK", False);
    XSelectInput(m_display, root, PropertyChangeMask);
    const auto announced = [&] {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char *data = nullptr;
        const bool found = XGetWindowProperty(m_display, root, check, 0, 1, False, XA_WINDOW, &type, &format, &count,
                                              &after, &data) == Success
            && count == 1;
        if (data)
            XFree(data);
        return found;
    };
    while (!announced()) {
        pollfd wait{ConnectionNumber(m_display), POLLIN, 0};
        if (XPending(m_display) == 0 && poll(&wait, 1, timeoutMs) <= 0)
            return false;
        while (XPending(m_display) > 0) {
            XEvent event;
            XNextEvent(m_display, &event);
        }
    }
    return true;
}

bool XDisplay::postKeys(const QStringList &events)
{
    return QProcess::execute(QStringLiteral(TAVRIX_XTEST_KEYS), events) == 0;
}

bool XDisplay::isKeyDown(const char *keysymName) const
{
    char keys[32];
    XQueryKeymap(m_display, keys);
    const KeyCode code = XKeysymToKeycode(m_display, XStringToKeysym(keysymName));
    return code != 0 && (keys[code / 8] & (1 << (code % 8))) != 0;
}

} // namespace tavrix::test
