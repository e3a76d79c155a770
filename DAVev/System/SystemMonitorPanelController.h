#pragma once

#include "DAVev/Panel/ToolPanelHost.h"
#include "DAVev/System/SystemMonitorPanelView.h"

#include <QObject>
#include <QSizeF>

#include <functional>
#include <memory>

namespace tavrix::platform {
class Workspace;
}

namespace tavrix {

class SystemMonitor;
class ThemeStore;

// The system monitor's floating panel: sampling runs from its show to its hide and not a
// moment longer; Escape closes it from any page; the window follows the page's size about
// its centre. Main thread only.
class SystemMonitorPanelController : public QObject {
    Q_OBJECT
public:
    static constexpr QSizeF baseSize{320, 300};

    struct Services {
        platform::Scheduler &scheduler;
        platform::Screens &screens;
        ToolPanelHost::RememberFocus rememberFocus;
        // The windowed applications that group processes and lend their icons; none in tests
        // that need no desktop.
        platform::Workspace *workspace = nullptr;
        // Where proc and sys are read ("/" but in tests).
        QString systemRoot = QStringLiteral("/");
    };

    SystemMonitorPanelController(ThemeStore &themeStore, Services services, QObject *parent = nullptr);
    ~SystemMonitorPanelController() override;

    void show();
    void hide(bool restoreFocus);
    void toggle();
    bool isVisible() const { return m_host.isVisible(); }

    // The account hooks of the tool panels; this panel shows the same with or without one.
    std::function<bool()> isLoggedInProvider = [] { return false; };
    std::function<void()> onOpenAccount = [] {};

    SystemMonitor &monitor() const { return *m_monitor; }
    ScaledPanelChrome &chrome() const { return m_host.chrome(); }
    const InteractionLifecycle &interaction() const { return m_host.interaction(); }
    // Nothing before the first show.
    QWidget *window() const { return m_host.window(); }
    SystemMonitorPanelView *view() const { return m_view; }

    // The icon of a top application: its window's desktop entry, else its desktop id's
    // entry, else the generic application icon.
    static QIcon appIcon(platform::Workspace *workspace, qint64 pid, const std::optional<QString> &bundleID);
    // The desktop entry that gives that icon; empty for the generic one.
    static QString appIconEntry(platform::Workspace *workspace, qint64 pid, const std::optional<QString> &bundleID);

private:
    QWidget *makeView();
    void resize(QSizeF size);

    Services m_services;
    std::unique_ptr<SystemMonitor> m_monitor;
    SystemMonitorPanelView *m_view = nullptr; // owned by the host's window
    ToolPanelHost m_host;
};

} // namespace tavrix
