#pragma once

#include <QRect>

#include <functional>
#include <optional>

typedef struct _XDisplay Display;

namespace tavrix::test {

// A plain X11 top-level window standing in for another application's window in x11 tests:
// made on the test's own connection, with the process id and WM_CLASS a test chooses.
class TestWindow {
public:
    TestWindow(Display *display, const QRect &geometry, qint64 pid, const char *wmClass);
    ~TestWindow();
    TestWindow(const TestWindow &) = delete;
    TestWindow &operator=(const TestWindow &) = delete;

    unsigned long id() const { return m_window; }
    // Maps the window and waits until the window manager has framed it.
    bool showAndWaitUntilManaged();
    // The outer frame as the server has it: the geometry of the window manager's frame
    // window (the ancestor that is a child of the root).
    std::optional<QRect> frameOnServer() const;
    // Adds or removes a _NET_WM_STATE atom the way a pager would, and waits until it shows.
    bool setState(const char *stateAtom, bool on);
    bool hasState(const char *stateAtom) const;
    // Asks for the window to be minimised and waits until it is.
    bool minimise();
    bool isMinimised() const;

    // Waits for events on this connection until `done` holds.
    bool waitUntil(const std::function<bool()> &done, int timeoutMs = 10000) const;

private:

    Display *m_display;
    unsigned long m_window;
};

// Calls `xrandr --setmonitor` so that the 1440x900 Xvfb screen shows as two monitors side
// by side, 720 wide each. The test main joins them again after the test, so that the tests
// after it in the same process see one monitor.
bool splitScreenIntoTwoMonitors();
void joinSplitMonitors();

} // namespace tavrix::test
