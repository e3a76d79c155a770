#include "DAVev/System/SystemMonitorPanelController.h"

#include "DAVev/Core/AppScanner.h"
#include "DAVev/Core/Log.h"
#include "DAVev/Panel/FileIcon.h"
#include "DAVev/Panel/ScaledPanelChrome.h"
#include "DAVev/System/SystemMonitor.h"
#include "Platform/Workspace/Workspace.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

namespace tavrix {

namespace {

ProcessSampler::WindowedApplications windowsOf(platform::Workspace *workspace)
{
    if (!workspace)
        return {};
    return [workspace] { return workspace->runningApplications(); };
}

} // namespace

SystemMonitorPanelController::SystemMonitorPanelController(ThemeStore &themeStore, Services services, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_monitor(std::make_unique<SystemMonitor>(
          std::make_unique<SystemSampler>(m_services.systemRoot),
          std::make_unique<ProcessSampler>(m_services.systemRoot, windowsOf(m_services.workspace), &ProcessSampler::desktopEntryName),
          m_services.scheduler))
    , m_host(themeStore, {QStringLiteral("panel.systemMonitor"), baseSize, SystemMonitorPanelView::cornerRadius, std::nullopt},
             {m_services.scheduler, m_services.screens, m_services.rememberFocus}, [this] { return makeView(); })
{
    // Escape goes through hide, which also stops the sampling.
    m_host.setEscapeHandler([self = QPointer(this)] {
        if (self)
            self->hide(true);
        return true;
    });
}

SystemMonitorPanelController::~SystemMonitorPanelController() = default;

QWidget *SystemMonitorPanelController::makeView()
{
    platform::Workspace *workspace = m_services.workspace;
    m_view = new SystemMonitorPanelView(
        *m_monitor, m_host.chrome().themeStore(), m_host.chrome().presentation(), m_services.scheduler,
        [self = QPointer(this)](QSizeF size) {
            if (self)
                self->resize(size);
        },
        [workspace](qint64 pid, const std::optional<QString> &bundleID) { return appIcon(workspace, pid, bundleID); });
    return m_view;
}

void SystemMonitorPanelController::show()
{
    Log::event(QStringLiteral("sysmon"), QStringLiteral("panel show"));
    m_host.show();
    m_monitor->start();
}

void SystemMonitorPanelController::hide(bool restoreFocus)
{
    m_monitor->stop();
    m_host.hide(restoreFocus);
}

void SystemMonitorPanelController::toggle()
{
    if (isVisible())
        hide(true);
    else
        show();
}

void SystemMonitorPanelController::resize(QSizeF size)
{
    m_host.chrome().setBaseSize(size);
}

QString SystemMonitorPanelController::appIconEntry(platform::Workspace *workspace, qint64 pid, const std::optional<QString> &bundleID)
{
    if (workspace)
        for (const platform::RunningApplication &application : workspace->runningApplications())
            if (application.pid == pid && !application.desktopFile.isEmpty())
                return application.desktopFile;
    if (bundleID)
        for (const QString &folder : AppScanner::directories())
            if (const QString path = QDir(folder).filePath(*bundleID + QStringLiteral(".desktop")); QFileInfo::exists(path))
                return path;
    return {};
}

QIcon SystemMonitorPanelController::appIcon(platform::Workspace *workspace, qint64 pid, const std::optional<QString> &bundleID)
{
    const QString entry = appIconEntry(workspace, pid, bundleID);
    return entry.isEmpty() ? FileIcon::genericApplication() : FileIcon::forPath(entry);
}

} // namespace tavrix
