#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

namespace tavrix {

// The six privacy permissions the tools need.
enum class AppPermission { location, microphone, camera, accessibility, screenRecording, fullDiskAccess };

namespace AppPermissions {

// In the fixed order location, microphone, camera, accessibility, screenRecording, fullDiskAccess.
const std::vector<AppPermission> &allCases();
// "location", "screenRecording", …: also the id in the diagnostics report.
QString rawValue(AppPermission permission);
std::optional<AppPermission> fromRawValue(const QString &raw);

// Accessibility, screen recording and full disk access are granted only outside the app.
bool isSettingsOnly(AppPermission permission);

// "perm.<raw>.title", "perm.<raw>.body", and for the settings-only ones ".s1" to ".s3".
QString titleKey(AppPermission permission);
QString bodyKey(AppPermission permission);
QStringList stepKeys(AppPermission permission);
// "perm.<raw>.howto": what the user does on this system where no settings page exists.
QString instructionsKey(AppPermission permission);

// The two header colours, top-leading to bottom-trailing.
std::array<QColor, 2> gradient(AppPermission permission);

} // namespace AppPermissions

} // namespace tavrix
