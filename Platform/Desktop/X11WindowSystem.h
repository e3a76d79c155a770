#pragma once

#include "Platform/Desktop/EwmhConnection.h"
#include "Platform/Desktop/WindowSystem.h"

#include <vector>

namespace tavrix::platform {

// WindowSystem over EWMH on our own X connection, opened on first use.
class X11WindowSystem final : public WindowSystem {
public:
    X11WindowSystem();
    ~X11WindowSystem() override;

    bool isAvailable() override;
    std::vector<ScreenArea> screens() override;
    std::vector<ClientWindow> stackedClients() override;
    std::optional<WindowId> activeWindow() override;
    std::optional<WindowId> focusedWindow(qint64 pid) override;
    std::optional<QString> title(WindowId window) override;
    std::optional<QRect> frame(WindowId window) override;
    bool setFrame(WindowId window, const QRect &frame) override;
    std::optional<bool> isFullScreen(WindowId window) override;
    bool setFullScreen(WindowId window, bool fullScreen) override;
    bool activate(WindowId window) override;
    bool toggleShowingDesktop() override;
    bool setClosable(WindowId window, bool closable) override;

private:
    EwmhConnection *connection();
    // The windows of other applications on show, bottom to top.
    std::vector<EwmhConnection::Window> shownClients(EwmhConnection &x);

    std::unique_ptr<EwmhConnection> m_connection;
    bool m_triedToConnect = false;
    // What was on show when this turned the desktop mode on, until it is shown again.
    std::vector<EwmhConnection::Window> m_hiddenByDesktop;
};

} // namespace tavrix::platform
