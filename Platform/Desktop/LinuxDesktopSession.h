#pragma once

#include "Platform/Desktop/DesktopSession.h"
#include "Platform/Desktop/LinuxTrayHostWatcher.h"

#include <QDBusConnection>
#include <QObject>

#include <memory>

namespace tavrix::platform {

// The screen lock over D-Bus (the session's screen saver, else logind's Lock of the caller's
// session), else through `xdg-screensaver lock`; the hidden-files setting in GSettings (the GTK
// file chooser's and the file managers').
class LinuxDesktopSession final : public DesktopSession {
public:
    // `lockProgram` is the last resort's program, run with the one argument "lock".
    LinuxDesktopSession(QDBusConnection sessionBus, QDBusConnection systemBus,
                        QString lockProgram = QStringLiteral("xdg-screensaver"));

    void lockScreen(LockCompletion completion) override;
    std::optional<QVariant> hiddenFilesSetting() override;
    bool setHiddenFilesShown(bool shown) override;
    TrayHostWatcher &trayHost() override;

private:
    void tryLocker(size_t index, QStringList failures, LockCompletion completion);
    void runLockProgram(QStringList failures, LockCompletion completion);

    QDBusConnection m_sessionBus;
    QDBusConnection m_systemBus;
    QString m_lockProgram;
    QObject m_pendingCalls;
    std::unique_ptr<LinuxTrayHostWatcher> m_trayHost;
};

} // namespace tavrix::platform
