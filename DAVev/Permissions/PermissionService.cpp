#include "DAVev/Permissions/PermissionService.h"

#include "DAVev/Core/L10n.h"
#include "Platform/Permissions/SystemPermissions.h"
#include "Platform/Runtime/Preferences.h"

namespace tavrix {

using platform::AuthorizationStatus;

namespace {

std::optional<AuthorizationStatus> statusOf(platform::SystemPermissions &system, AppPermission permission)
{
    switch (permission) {
    case AppPermission::location: return system.locationStatus();
    case AppPermission::microphone: return system.microphoneStatus();
    case AppPermission::camera: return system.cameraStatus();
    case AppPermission::accessibility:
    case AppPermission::screenRecording:
    case AppPermission::fullDiskAccess: break;
    }
    return std::nullopt;
}

} // namespace

PermissionService::PermissionService(platform::SystemPermissions &system, platform::Preferences &preferences)
    : m_system(system), m_preferences(preferences)
{
}

bool PermissionService::isGranted(AppPermission permission) const
{
    switch (permission) {
    case AppPermission::accessibility: return m_system.isAccessibilityTrusted();
    case AppPermission::screenRecording: return m_system.canCaptureScreen();
    // Linux has no file-access consent: what the user may read, the application may read.
    case AppPermission::fullDiskAccess: return true;
    case AppPermission::location:
    case AppPermission::microphone:
    case AppPermission::camera: break;
    }
    return statusOf(m_system, permission) == AuthorizationStatus::authorized;
}

bool PermissionService::canPromptInline(AppPermission permission) const
{
    return statusOf(m_system, permission) == AuthorizationStatus::notDetermined;
}

std::vector<DiagnosticPermissionSnapshot> PermissionService::snapshots() const
{
    std::vector<DiagnosticPermissionSnapshot> list;
    for (AppPermission permission : AppPermissions::allCases())
        list.push_back({AppPermissions::rawValue(permission), isGranted(permission)});
    return list;
}

std::optional<QString> PermissionService::openSettings(AppPermission permission) const
{
    if (isGranted(permission))
        return std::nullopt;
    return L10n::string(AppPermissions::instructionsKey(permission));
}

std::optional<QString> PermissionService::requestSystemAccess(AppPermission permission)
{
    // The flag keeps its meaning (asked once) though Linux has no prompt to show.
    if (permission == AppPermission::accessibility && !m_preferences.boolOr(QString::fromLatin1(didPromptAccessibilityKey), false))
        m_preferences.set(QString::fromLatin1(didPromptAccessibilityKey), true);
    return openSettings(permission);
}

} // namespace tavrix
