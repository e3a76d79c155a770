#pragma once

#include <QSize>
#include <QString>

#include <map>
#include <memory>
#include <vector>

typedef struct _XDisplay Display;

// Watches windows of the benchmark's X display being mapped, drawn and unmapped, through
// structure events and the DAMAGE extension, and posts keys through XTest.
class WindowWatch {
public:
    using Window = unsigned long;

    // A pointer position `atMs` after the window's map, relative to the window's top-left corner.
    struct PointerStep {
        double atMs = 0;
        int x = 0;
        int y = 0;
    };

    // When things happened, in ms after the moment given to `awaitPicture`; -1 when they did not.
    // Pictures are timed by the server's own time of the drawing: the map by when the bench
    // heard of it.
    struct Timeline {
        Window window = 0;
        double mapped = -1;
        double firstPicture = -1; // the drawing after which 5 % of the window's pixels were drawn
        double finalPicture = -1; // the last drawing before it settled
        int frames = 0;           // server milliseconds with drawing
    };

    WindowWatch();
    ~WindowWatch();
    WindowWatch(const WindowWatch &) = delete;
    WindowWatch &operator=(const WindowWatch &) = delete;

    // Empty when the display and the extensions are there.
    QString problem() const { return m_problem; }
    bool waitForWindowManager(int timeoutMs);

    void postKey(const char *keysym, bool press);
    // Moves the pointer to the screen's top-left corner, away from where panels open.
    void parkPointer();
    // The window's size, also while it is unmapped.
    QSize sizeOf(Window window);
    // Milliseconds on the monotonic clock.
    static double now();
    // The X server's process (the peer of the display's local socket), or 0.
    long long serverPid() const;

    // The viewable window of `pid` (_NET_WM_PID) with the largest area, or 0.
    Window largestWindowOf(long long pid);
    // Watches `window` from now on.
    void watch(Window window);
    // Watches every top-level window created from now on; `awaitPicture` then follows the
    // first client window to be mapped.
    void watchNewWindows(bool on);

    // Runs until the window (the watched one, or the first new client window) is mapped, has
    // drawn and then stayed unchanged for `quietMs`, or until `timeoutMs` passed. Once it is
    // mapped, the pointer moves along `path` as a user's hand does, through XTest; the quiet
    // period counts from its last step too.
    Timeline awaitPicture(double since, Window only, int quietMs, int timeoutMs, const std::vector<PointerStep> &path = {});
    // Runs until `window` is unmapped; false after `timeoutMs`.
    bool awaitUnmap(Window window, int timeoutMs);
    // Handles events for `ms` (drawing that nobody waits for is consumed).
    void drain(int ms);

private:
    bool nextEvent(double deadline, union _XEvent &event);
    // Reads the window's pixels; `request` is the reading's sequence number.
    double drawnShare(Window window, unsigned long &request);
    // A server timestamp in ms after `since` on the monotonic clock.
    static double sinceMs(unsigned long serverTime, double since);
    bool isClientWindow(Window window) const;
    void movePointer(Window relativeTo, int x, int y);

    Display *m_display = nullptr;
    QString m_problem;
    int m_damageEvent = 0;
    bool m_watchNew = false;
    std::map<Window, unsigned long> m_damages;
    class SharedImage;
    std::unique_ptr<SharedImage> m_image; // kept for the next reading of a window of its size
};
