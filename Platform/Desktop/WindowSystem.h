#pragma once

#include <QRect>

#include <optional>
#include <vector>

namespace tavrix::platform {

// One monitor: its whole area and the part of it that panels and docks leave free.
// Coordinates are the root window's: origin at the top left of the screen, y growing down.
struct ScreenArea {
    QRect frame;
    QRect workArea;
    bool operator==(const ScreenArea &) const = default;
};

// The windows of other applications, as the window manager lets us see and move them.
class WindowSystem {
public:
    using WindowId = unsigned long;

    virtual ~WindowSystem() = default;

    // False without an X11 session (for example under Wayland).
    virtual bool isAvailable() = 0;
    // The monitors, the primary one first.
    virtual std::vector<ScreenArea> screens() = 0;
    // The focused window of the application with this process id: the active window when it
    // is one of the application's, otherwise its topmost window that is not minimised.
    virtual std::optional<WindowId> focusedWindow(qint64 pid) = 0;
    // The window's outer frame, decoration included.
    virtual std::optional<QRect> frame(WindowId window) = 0;
    // Moves and resizes the outer frame (leaving a maximised state first); true when the
    // window manager applied exactly that frame.
    virtual bool setFrame(WindowId window, const QRect &frame) = 0;
    virtual std::optional<bool> isFullScreen(WindowId window) = 0;
    // True when the window has reached the requested state.
    virtual bool setFullScreen(WindowId window, bool fullScreen) = 0;
    // Asks the window manager to give the window keyboard focus, as a pager does, and returns
    // without waiting for it; false when there is no window manager to ask.
    virtual bool activate(WindowId window) = 0;
    // Flips the window manager's "showing the desktop" mode; false when it has none.
    virtual bool toggleShowingDesktop() = 0;
};

} // namespace tavrix::platform
