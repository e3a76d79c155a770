#pragma once

#include "Platform/Desktop/WindowSystem.h"

#include <map>

namespace tavrix::test {

// Screens and windows in memory; setFrame and setFullScreen apply at once unless a test
// makes the window refuse; an activated window becomes the focused one.
class FakeWindowSystem final : public platform::WindowSystem {
public:
    struct Window {
        qint64 pid = 0;
        std::optional<QRect> frame; // nothing: the frame cannot be read
        std::optional<bool> fullScreen = false;
        bool refusesFullScreen = false;
        std::optional<QString> title;
    };

    bool available = true;
    std::vector<platform::ScreenArea> screenList;
    std::vector<platform::ClientWindow> clients; // front-most first
    std::map<WindowId, Window> windows;
    std::optional<WindowId> focused;
    bool showingDesktop = false;
    bool supportsShowingDesktop = true;
    int setFrameCalls = 0;
    std::vector<WindowId> activated;
    std::map<WindowId, bool> closable;

    bool isAvailable() override { return available; }
    std::vector<platform::ScreenArea> screens() override { return screenList; }
    std::vector<platform::ClientWindow> stackedClients() override { return clients; }
    std::optional<WindowId> activeWindow() override { return focused; }
    std::optional<WindowId> focusedWindow(qint64 pid) override;
    std::optional<QString> title(WindowId window) override;
    std::optional<QRect> frame(WindowId window) override;
    bool setFrame(WindowId window, const QRect &frame) override;
    std::optional<bool> isFullScreen(WindowId window) override;
    bool setFullScreen(WindowId window, bool fullScreen) override;
    bool activate(WindowId window) override;
    bool toggleShowingDesktop() override;
    bool setClosable(WindowId window, bool closable) override;
};

} // namespace tavrix::test
