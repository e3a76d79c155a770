#pragma once

#include "Platform/Desktop/DesktopSession.h"

#include <QDBusConnection>
#include <QObject>

namespace tavrix::platform {

// The screen lock over D-Bus (the session's screen saver, else logind's session Lock) and
// the hidden-files setting in GSettings (the GTK file chooser's and the file managers').
class LinuxDesktopSession final : public DesktopSession {
public:
    LinuxDesktopSession(QDBusConnection sessionBus, QDBusConnection systemBus);

    void lockScreen(LockCompletion completion) override;
    std::optional<QVariant> hiddenFilesSetting() override;
    bool setHiddenFilesShown(bool shown) override;

private:
    void tryLocker(size_t index, QStringList failures, LockCompletion completion);

    QDBusConnection m_sessionBus;
    QDBusConnection m_systemBus;
    QObject m_pendingCalls;
};

} // namespace tavrix::platform
