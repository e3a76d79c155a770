#include "tests/Support/FakeWorkspace.h"

namespace tavrix::test {

using platform::ApplicationInfo;
using platform::LaunchOutcome;
using platform::RunningApplication;

std::optional<RunningApplication> FakeWorkspace::frontmostApplication()
{
    for (const auto &application : running) {
        if (application.isActive)
            return application;
    }
    return std::nullopt;
}

bool FakeWorkspace::hide(const RunningApplication &application)
{
    journal << QStringLiteral("hide %1").arg(application.pid);
    return true;
}

bool FakeWorkspace::activate(const RunningApplication &application)
{
    journal << QStringLiteral("activate %1").arg(application.pid);
    return true;
}

std::optional<ApplicationInfo> FakeWorkspace::applicationInfo(const QString &desktopFile)
{
    const auto found = entries.find(desktopFile);
    return found == entries.end() ? std::nullopt : std::optional(found->second);
}

std::optional<ApplicationInfo> FakeWorkspace::defaultApplication(const QString &path)
{
    const auto found = defaults.find(path);
    return found == defaults.end() ? std::nullopt : std::optional(found->second);
}

LaunchOutcome FakeWorkspace::launchApplication(const QString &desktopFile)
{
    journal << QStringLiteral("launch ") + desktopFile;
    return launchError ? LaunchOutcome{0, *launchError} : LaunchOutcome{4242, {}};
}

LaunchOutcome FakeWorkspace::openFile(const QString &path)
{
    journal << QStringLiteral("open ") + path;
    return openSucceeds ? LaunchOutcome{4243, {}} : LaunchOutcome{0, QStringLiteral("no application")};
}

LaunchOutcome FakeWorkspace::openURL(const QUrl &url)
{
    journal << QStringLiteral("open url ") + url.toString();
    return openSucceeds ? LaunchOutcome{4244, {}} : LaunchOutcome{0, QStringLiteral("no application")};
}

void FakeWorkspace::showFolder(const QString &path, Completion completion)
{
    journal << QStringLiteral("show folder ") + path;
    completion(fileManagerError);
}

void FakeWorkspace::revealItems(const QStringList &paths, Completion completion)
{
    journal << QStringLiteral("reveal ") + paths.join(QLatin1Char(' '));
    completion(fileManagerError);
}

std::optional<QString> FakeWorkspace::moveToTrash(const QString &path)
{
    journal << QStringLiteral("trash ") + path;
    return trashError;
}

} // namespace tavrix::test
