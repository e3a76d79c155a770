#pragma once

#include "Platform/Workspace/Workspace.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace tavrix {

// Carries out the actions that name something on disk or on the web: each is a toggle where
// that makes sense (an application in front is hidden, one behind is brought forward). Every
// outcome is written to the log in the category "launch"; a toggle that cannot open what it
// names also tells `onFailure`, the two open calls return their result instead.
class Launcher {
public:
    explicit Launcher(platform::Workspace &workspace);

    // Receives the user's text for a toggle that could not open what it names.
    std::function<void(const QString &text)> onFailure;

    // `path` names an application's desktop entry (.desktop file).
    void toggleApp(const QString &path);
    // Opens the file, or hides its default application when that is in front.
    void toggleFile(const QString &path);
    // Opens a file-manager window on a folder; a file is opened instead.
    void toggleFinder(const QString &path);
    // Opens a web address as typed (https:// is assumed without a scheme); true when accepted.
    bool openURL(const QString &text);
    enum class WebOpen { opened, failed, notWeb };
    // openURL limited to http and https: another scheme is logged and not opened, so that a
    // stored address cannot start a local program or open a file.
    WebOpen openWebURL(const QString &text);
    // Opens a file or folder with its default application; true when accepted.
    bool open(const QString &path);

    // The quick docks open without toggling and without a log line: a running application is
    // brought forward, else started; a folder gets a file-manager window, or opens with its
    // default application where no file manager answers.
    void openApplication(const QString &desktopFile);
    // `failed` runs, after the failure is logged, when neither could show the folder.
    void showFolder(const QString &path, std::function<void()> failed = {});

    // Trimmed, with "https://" in front when the text names no scheme; nothing when the
    // result is not a valid address.
    static std::optional<QUrl> normalizedURL(const QString &text);
    // "~", "~/…" and "~user/…" expanded to the home folder.
    static QString expandTilde(const QString &path);
    // The folder as a file manager names it: links resolved, no trailing "/" (except "/").
    static QString folderTarget(const QString &path);
    static QString lastPathComponent(const QString &path);
    // Whether a running application is the one a desktop entry starts.
    static bool matches(const platform::RunningApplication &application,
                        const std::optional<platform::ApplicationInfo> &entry, const QString &entryPath);

private:
    std::optional<platform::RunningApplication> runningMatch(const std::optional<platform::ApplicationInfo> &entry,
                                                             const QString &entryPath);
    void openOrLog(const QString &path, const QString &successLine);
    void reportMissing(const QString &name);
    void reportUnopened(const QString &name);

    platform::Workspace &m_workspace;
};

} // namespace tavrix
