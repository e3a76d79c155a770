#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>
#include <vector>

namespace tavrix::platform {

// An application with at least one window on the desktop. The desktop id, the desktop file
// and the window class are what Linux offers in place of a bundle identifier and location.
struct RunningApplication {
    qint64 pid = 0;
    QString desktopId;   // "org.gnome.Calculator" (no ".desktop"), empty when unknown
    QString desktopFile; // the .desktop file it was launched from, empty when unknown
    QString wmClass;     // the class part of WM_CLASS
    QString wmInstance;  // the instance part of WM_CLASS
    bool isActive = false;
    bool operator==(const RunningApplication &) const = default;
};

// What a .desktop file says about the application it starts.
struct ApplicationInfo {
    QString desktopId; // the file name without ".desktop"
    QString path;      // the .desktop file
    QString name;
    QString startupWmClass;
    bool operator==(const ApplicationInfo &) const = default;
};

// The result of starting a program: its process id (0 when it was started over D-Bus), or
// a message saying why it could not start.
struct LaunchOutcome {
    qint64 pid = 0;
    QString error;
    bool ok() const { return error.isEmpty(); }
};

// Launching, finding and switching applications, opening files, folders and addresses.
// Nothing here goes through a shell: programs get argument vectors.
class Workspace {
public:
    // Called once with nothing on success, or with the reason of the failure.
    using Completion = std::function<void(std::optional<QString> error)>;

    virtual ~Workspace() = default;

    // In the order their first window appeared.
    virtual std::vector<RunningApplication> runningApplications() = 0;
    virtual std::optional<RunningApplication> frontmostApplication() = 0;
    // Minimises every window of the application.
    virtual bool hide(const RunningApplication &application) = 0;
    // Restores the application's windows and brings its topmost one to the front.
    virtual bool activate(const RunningApplication &application) = 0;

    // Nothing when the file is not a usable desktop entry.
    virtual std::optional<ApplicationInfo> applicationInfo(const QString &desktopFile) = 0;
    // The application that opens this file by default, if any.
    virtual std::optional<ApplicationInfo> defaultApplication(const QString &path) = 0;

    virtual LaunchOutcome launchApplication(const QString &desktopFile) = 0;
    // Opens a file or folder with its default application.
    virtual LaunchOutcome openFile(const QString &path) = 0;
    // Opens an address with the application registered for its scheme.
    virtual LaunchOutcome openURL(const QUrl &url) = 0;

    // Opens a file-manager window on the folder (org.freedesktop.FileManager1).
    virtual void showFolder(const QString &path, Completion completion) = 0;
    // Shows the items selected in the file manager; where none answers, opens their folder.
    virtual void revealItems(const QStringList &paths, Completion completion) = 0;
    // Moves a file or folder to the desktop's trash; the reason when it could not.
    virtual std::optional<QString> moveToTrash(const QString &path) = 0;
};

} // namespace tavrix::platform
