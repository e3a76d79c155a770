#pragma once

#include <QImage>
#include <QRegion>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QStringList>

#include <optional>
#include <vector>

typedef struct _XDisplay Display;

namespace tavrix::test {

// The Xvfb display of an x11 test (see launchers/with-xvfb), opened on its own connection.
class XDisplay {
public:
    // Key repeat after 50 ms every 20 ms while it lives; the session's own rate again after.
    class FastKeyRepeat {
    public:
        explicit FastKeyRepeat(const XDisplay &display);
        ~FastKeyRepeat();
        FastKeyRepeat(const FastKeyRepeat &) = delete;
        FastKeyRepeat &operator=(const FastKeyRepeat &) = delete;

    private:
        const XDisplay &m_display;
        unsigned int m_delay = 0;
        unsigned int m_interval = 0;
    };

    XDisplay();
    ~XDisplay();
    XDisplay(const XDisplay &) = delete;
    XDisplay &operator=(const XDisplay &) = delete;

    Display *get() const { return m_display; }

    // Blocks until a window manager has announced itself (openbox starts beside Xvfb).
    bool waitForWindowManager(int timeoutMs = 10000);
    // Posts key events with tools/tavrix-xtest-keys, e.g. {"down:Alt_L", "down:a", "up:a", "up:Alt_L"}.
    static bool postKeys(const QStringList &events);
    bool isKeyDown(const char *keysymName) const;
    // Whether another client holds the keyboard, as an open popup menu does.
    bool keyboardGrabbed() const;
    // The keycode of the key at an XKB position such as "AC01" or "TLDE"; 0 when the server's
    // keymap has none there. For postKeys as "down:#<keycode>".
    unsigned int keycodeAt(const char *keyName) const;
    // Pointer driving through XTest on this connection; each returns once the server has
    // handled it. Positions are root coordinates.
    void movePointer(const QPoint &position) const;
    void press(unsigned int button = 1) const;
    void release(unsigned int button = 1) const;
    // A click returns once its release has been handled, so the pointer can move on at once;
    // false when the release never was.
    bool click(unsigned int button = 1) const;
    bool clickAt(const QPoint &position, unsigned int button = 1) const;
    // A drag that selects `region`: pressed at its corner, through its centre, released at
    // the far corner.
    void dragOut(const QRect &region) const;
    // Two clicks, the second only once the first has been delivered: a window manager that
    // sees clicks on its windows first (openbox's click to focus) holds the pointer until it
    // passes the click on, and a second click that comes in the meantime is lost.
    bool doubleClick(unsigned int button = 1) const;

    // The windows that name `pid` in _NET_WM_PID, anywhere under the root: clients inside the
    // window manager's frames as well as unmanaged ones.
    QList<unsigned long> windowsOfProcess(qint64 pid) const;
    bool isViewable(unsigned long window) const;
    // `upper` is stacked above `lower`, compared through their top-level windows under the root
    // (a managed window's frame).
    bool isAbove(unsigned long upper, unsigned long lower) const;
    QSize size(unsigned long window) const;
    // The window's rectangle in root coordinates; empty when the window cannot be read.
    QRect geometry(unsigned long window) const;
    // The window's rectangle once the window manager has stopped moving it (it may still move a
    // window it has just mapped): two looks 200 ms apart agree. None when they never do.
    std::optional<QRect> placedGeometry(unsigned long window, int timeoutMs) const;
    // The 32-bit items of a window property of `type` (an atom); none when it is absent or
    // of another type.
    static std::vector<unsigned long> values(Display *display, unsigned long window, const char *property,
                                             unsigned long type);
    // A CARDINAL property of the root window, e.g. _NET_SHOWING_DESKTOP.
    std::optional<unsigned long> rootCardinal(const char *name) const;
    // The window the window manager names in _NET_ACTIVE_WINDOW.
    std::optional<unsigned long> activeWindow() const;
    // The window's own pixels as the server holds them, not the screen's: with alpha when the
    // window has a 32-bit visual. A null image when the window cannot be read.
    QImage image(unsigned long window) const;
    // The window's bounding shape in its own coordinates: its whole rectangle when unshaped.
    QRegion shape(unsigned long window) const;
    bool shapeContains(unsigned long window, const QPoint &point) const { return shape(window).contains(point); }

private:
    unsigned int buttonsDown() const;

    Display *m_display = nullptr;
};

} // namespace tavrix::test
