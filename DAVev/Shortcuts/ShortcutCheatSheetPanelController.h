#pragma once

#include "DAVev/Panel/ToolPanelController.h"
#include "DAVev/Shortcuts/ShortcutScanner.h"
#include "Platform/Application/ActiveApplicationWatcher.h"
#include "Platform/Runtime/SerialQueue.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace tavrix::platform {
class AccessibleTree;
}

namespace tavrix {

class ShortcutCheatSheetModel;
class ShortcutCheatSheetView;
class ThemeStore;

// The cheat sheet's floating panel: each show reads the menus of the application that was in
// front, on a queue of its own, and shows them once they are read, unless the panel was hidden
// or shown again meanwhile. A hidden panel leaves no scan running and no timer behind.
// Main thread only.
class ShortcutCheatSheetPanelController : public ToolPanelController {
    Q_OBJECT
public:
    static constexpr QSizeF baseSize{760, 580};
    static const QString queueName;

    using Scan = std::function<ShortcutScan(qint64 pid, const QString &appName, const ShortcutScanner::Bounds &bounds)>;

    struct Services {
        ToolPanelHost::Services host;
        platform::AccessibleTree &tree;
        // The application to read: the last one other than this in front.
        std::function<std::optional<platform::ActiveApplication>()> target;
        // The scan; the scanner over `tree` when empty.
        Scan scan = {};
        platform::SerialQueue::Mode queueMode = platform::SerialQueue::Mode::threaded;
    };

    ShortcutCheatSheetPanelController(ThemeStore &themeStore, Services services, QObject *parent = nullptr);
    ~ShortcutCheatSheetPanelController() override;

    void show() override;
    void hide(bool restoreFocus) override;

    ShortcutCheatSheetModel &model() const { return *m_model; }
    ShortcutCheatSheetView *view() const { return m_view; }
    const InteractionLifecycle &scanInteraction() const { return m_scanLifecycle; }

    // The name the desktop gives an application: its desktop entry's name in the chosen
    // language, else its window class.
    static QString appName(const std::optional<platform::ActiveApplication> &application);

private:
    QWidget *makeView() override;
    void startScan(const std::optional<platform::ActiveApplication> &target, const QString &name);
    void turnOnAccessibility();

    Services m_services;
    std::unique_ptr<ShortcutCheatSheetModel> m_model;
    InteractionLifecycle m_scanLifecycle;
    ShortcutCheatSheetView *m_view = nullptr; // owned by the host's window
    // Last: its destructor waits for a scan still running, which reads the members above.
    platform::SerialQueue m_queue;
};

} // namespace tavrix
