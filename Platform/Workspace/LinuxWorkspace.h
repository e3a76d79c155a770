#pragma once

#include "Platform/Desktop/EwmhConnection.h"
#include "Platform/Workspace/ChildReaper.h"
#include "Platform/Workspace/Workspace.h"

#include <QDBusConnection>
#include <QObject>

#include <memory>

typedef struct _GDesktopAppInfo GDesktopAppInfo;

namespace tavrix::platform {

// Workspace on a Linux desktop: GIO desktop entries and default handlers for launching,
// EWMH for the running applications, org.freedesktop.FileManager1 on the session bus for
// folder windows, the GIO trash.
class LinuxWorkspace final : public Workspace {
public:
    explicit LinuxWorkspace(QDBusConnection sessionBus);
    ~LinuxWorkspace() override;

    std::vector<RunningApplication> runningApplications() override;
    std::optional<RunningApplication> frontmostApplication() override;
    bool hide(const RunningApplication &application) override;
    bool activate(const RunningApplication &application) override;
    std::optional<ApplicationInfo> applicationInfo(const QString &desktopFile) override;
    std::optional<ApplicationInfo> defaultApplication(const QString &path) override;
    LaunchOutcome launchApplication(const QString &desktopFile) override;
    LaunchOutcome openFile(const QString &path) override;
    LaunchOutcome openURL(const QUrl &url) override;
    void showFolder(const QString &path, Completion completion) override;
    void revealItems(const QStringList &paths, Completion completion) override;
    std::optional<QString> moveToTrash(const QString &path) override;

private:
    EwmhConnection *connection();
    std::vector<EwmhConnection::Window> windowsOf(qint64 pid);
    LaunchOutcome launch(GDesktopAppInfo *application, const QStringList &uris);
    void callFileManager(const QString &method, const QStringList &paths, Completion completion);

    QDBusConnection m_bus;
    std::unique_ptr<EwmhConnection> m_connection;
    bool m_triedToConnect = false;
    ChildReaper m_reaper;
    QObject m_pendingCalls; // parent of the D-Bus calls in flight, so they end with us
};

} // namespace tavrix::platform
