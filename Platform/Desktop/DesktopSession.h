#pragma once

#include "Platform/Desktop/TrayHostWatcher.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

namespace tavrix::platform {

// Session-wide switches of the desktop: the screen lock, the file manager's "show hidden
// files" setting, and whether there is a tray for status items.
class DesktopSession {
public:
    enum class LockFailure {
        noSessionBus, // no D-Bus to ask anyone
        noLocker,     // nobody on the buses would lock the screen
    };
    // Nothing when the screen is being locked, else why not (with a message).
    using LockCompletion = std::function<void(std::optional<std::pair<LockFailure, QString>> failure)>;

    virtual ~DesktopSession() = default;

    virtual void lockScreen(LockCompletion completion) = 0;
    // The stored value of the setting, or nothing when the desktop has no such setting.
    virtual std::optional<QVariant> hiddenFilesSetting() = 0;
    // False when there is no setting to write.
    virtual bool setHiddenFilesShown(bool shown) = 0;
    // Made at the first call, so that no tray is looked for by who never needs one.
    virtual TrayHostWatcher &trayHost() = 0;
};

} // namespace tavrix::platform
