#pragma once

#include "Platform/Workspace/Workspace.h"

#include <QStringList>

#include <map>

namespace tavrix::test {

// A desktop in memory: running applications, desktop entries and default handlers that a
// test sets up, and a journal of every request ("hide 42", "launch /a/b.desktop", ...).
class FakeWorkspace final : public platform::Workspace {
public:
    std::vector<platform::RunningApplication> running;
    std::map<QString, platform::ApplicationInfo> entries;  // by .desktop path
    std::map<QString, platform::ApplicationInfo> defaults; // by file path
    std::optional<QString> launchError;
    std::optional<QString> fileManagerError;
    std::optional<QString> trashError; // what moveToTrash answers, when set
    bool openSucceeds = true;
    QStringList journal;

    std::vector<platform::RunningApplication> runningApplications() override { return running; }
    std::optional<platform::RunningApplication> frontmostApplication() override;
    bool hide(const platform::RunningApplication &application) override;
    bool activate(const platform::RunningApplication &application) override;
    std::optional<platform::ApplicationInfo> applicationInfo(const QString &desktopFile) override;
    std::optional<platform::ApplicationInfo> defaultApplication(const QString &path) override;
    platform::LaunchOutcome launchApplication(const QString &desktopFile) override;
    platform::LaunchOutcome openFile(const QString &path) override;
    platform::LaunchOutcome openURL(const QUrl &url) override;
    void showFolder(const QString &path, Completion completion) override;
    void revealItems(const QStringList &paths, Completion completion) override;
    std::optional<QString> moveToTrash(const QString &path) override;
};

} // namespace tavrix::test
