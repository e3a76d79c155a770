#pragma once

#include "DAVev/Core/DiagnosticsCenter.h"
#include "DAVev/Permissions/AppPermission.h"

#include <QString>

#include <optional>

namespace tavrix::platform {
class Preferences;
class SystemPermissions;
} // namespace tavrix::platform

namespace tavrix {

// Checks and requests of the six permissions. Keeps no state but one preference flag; every
// check asks the system afresh. Main thread only.
class PermissionService {
public:
    PermissionService(platform::SystemPermissions &system, platform::Preferences &preferences);

    bool isGranted(AppPermission permission) const;
    // True while the system would still show its own one-time dialog for it.
    bool canPromptInline(AppPermission permission) const;

    // This system has no settings page per permission: both return the localised text that
    // tells the user what to do instead, for the caller to show. Nothing when the permission
    // is granted and there is nothing to do.
    std::optional<QString> openSettings(AppPermission permission) const;
    std::optional<QString> requestSystemAccess(AppPermission permission);

    // The six checks in their fixed order, for the diagnostics centre.
    std::vector<DiagnosticPermissionSnapshot> snapshots() const;

    static constexpr const char *didPromptAccessibilityKey = "perm.accessibility.didPrompt";

private:
    platform::SystemPermissions &m_system;
    platform::Preferences &m_preferences;
};

} // namespace tavrix
