#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace tavrix {

// The pages of the settings window, in sidebar order.
enum class SettingsSection { account, appearance, notch, size, language, shortcuts, diagnostics, calendar, weather, privacy, help };

namespace settings_section {

QList<SettingsSection> allCases();
QString rawValue(SettingsSection section);
std::optional<SettingsSection> fromRawValue(const QString &rawValue);
// The section's symbol name.
QString icon(SettingsSection section);
// The localised page title ("settings.section.<raw value>").
QString title(SettingsSection section);

} // namespace settings_section

} // namespace tavrix
