#pragma once

#include "Platform/Application/ActiveApplicationWatcher.h"

#include <memory>

class QSocketNotifier;
struct xcb_connection_t;

namespace tavrix::platform {

// Follows the window manager's _NET_ACTIVE_WINDOW (EWMH) on a connection of its own; the
// owner of a window is read from _NET_WM_PID, _GTK_APPLICATION_ID or
// _KDE_NET_WM_DESKTOP_FILE, and WM_CLASS. Without an X display (Wayland) nothing is reported.
class X11ActiveApplicationWatcher final : public ActiveApplicationWatcher {
    Q_OBJECT
public:
    explicit X11ActiveApplicationWatcher(QObject *parent = nullptr);
    ~X11ActiveApplicationWatcher() override;

    std::optional<ActiveApplication> frontmost() override;
    void startWatching() override;
    // Handles every event the server has sent so far (the socket notifier calls it too).
    void processPendingEvents();

private:
    unsigned int atom(const char *name);
    QByteArray property(unsigned int window, unsigned int name, unsigned int type);
    std::optional<ActiveApplication> applicationOf(unsigned int window);

    xcb_connection_t *m_connection = nullptr;
    unsigned int m_root = 0;
    unsigned int m_activeAtom = 0;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace tavrix::platform
