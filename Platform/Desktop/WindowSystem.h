#pragma once

#include <QRect>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace tavrix::platform {

// One monitor: its whole area and the part of it that panels and docks leave free.
// Coordinates are the root window's: origin at the top left of the screen, y growing down.
struct ScreenArea {
    QRect frame;
    QRect workArea;
    QString name; // the RandR monitor's name; empty when RandR reports none
    bool operator==(const ScreenArea &) const = default;
};

// A managed window as the window manager stacks it.
struct ClientWindow {
    enum class Desktop { current, all, other };

    unsigned long id = 0;
    std::optional<qint64> pid;
    QRect frame;       // the outer frame, in root pixels
    QString type;      // the first _NET_WM_WINDOW_TYPE atom's name; empty for an untyped window
    QStringList states; // the _NET_WM_STATE atoms' names
    Desktop desktop = Desktop::current;
    bool operator==(const ClientWindow &) const = default;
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
    // The managed windows, front-most first; empty when they cannot be read.
    virtual std::vector<ClientWindow> stackedClients() = 0;
    // The window the window manager reports as active (_NET_ACTIVE_WINDOW).
    virtual std::optional<WindowId> activeWindow() = 0;
    // The focused window of the application with this process id: the active window when it
    // is one of the application's, otherwise its topmost window that is not minimised.
    virtual std::optional<WindowId> focusedWindow(qint64 pid) = 0;
    // The window's title (_NET_WM_NAME); nothing when it has none or cannot be read.
    virtual std::optional<QString> title(WindowId window) = 0;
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
    // Offers or withdraws the close function of one of our own windows (_MOTIF_WM_HINTS) while
    // it stays mapped; false without an X11 session.
    virtual bool setClosable(WindowId window, bool closable) = 0;
};

} // namespace tavrix::platform
