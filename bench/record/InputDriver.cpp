#include "InputDriver.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <initializer_list>
#include <stdexcept>

namespace tavrix::bench {

namespace {

void chord(Display *display, std::initializer_list<KeySym> keys)
{
    for (const KeySym key : keys)
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, key), True, CurrentTime);
    for (auto key = std::rbegin(keys); key != std::rend(keys); ++key)
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, *key), False, CurrentTime);
}

} // namespace

InputDriver::InputDriver(const QRect &area)
    : m_area(area), m_display(XOpenDisplay(nullptr))
{
    if (!m_display)
        throw std::runtime_error("the input driver cannot open the display");
    m_thread = std::thread([this] { drive(); });
}

InputDriver::~InputDriver()
{
    m_stop = true;
    m_thread.join();
    XCloseDisplay(m_display);
}

void InputDriver::drive()
{
    Display *display = m_display;
    const auto start = std::chrono::steady_clock::now();
    for (int second = 0; !m_stop; ++second) {
        // Spread over the middle of the area, away from the session's bars at its edges.
        const int x = m_area.left() + m_area.width() / 4 + (second * 97) % (m_area.width() / 2);
        const int y = m_area.top() + m_area.height() / 4 + (second * 61) % (m_area.height() / 2);
        const unsigned button = second % 2 ? Button3 : Button1;
        XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
        XTestFakeButtonEvent(display, button, True, CurrentTime);
        XTestFakeButtonEvent(display, button, False, CurrentTime);
        switch (second % 3) {
        case 0: chord(display, {XK_Control_L, XK_Shift_L, XK_Tab}); break;
        case 1: chord(display, {XK_F5}); break;
        default: chord(display, {XK_Control_L, XK_s}); break;
        }
        XSync(display, False);
        const auto next = start + std::chrono::seconds(second + 1);
        while (!m_stop && std::chrono::steady_clock::now() < next)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

} // namespace tavrix::bench
