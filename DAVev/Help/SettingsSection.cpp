#include "DAVev/Help/SettingsSection.h"

#include "DAVev/Core/L10n.h"

#include <array>
#include <utility>

namespace tavrix::settings_section {

namespace {

constexpr std::array names{
    std::pair{SettingsSection::account, "account"},         std::pair{SettingsSection::appearance, "appearance"},
    std::pair{SettingsSection::notch, "notch"},             std::pair{SettingsSection::size, "size"},
    std::pair{SettingsSection::language, "language"},       std::pair{SettingsSection::shortcuts, "shortcuts"},
    std::pair{SettingsSection::diagnostics, "diagnostics"}, std::pair{SettingsSection::calendar, "calendar"},
    std::pair{SettingsSection::weather, "weather"},         std::pair{SettingsSection::privacy, "privacy"},
    std::pair{SettingsSection::help, "help"},
};

} // namespace

QList<SettingsSection> allCases()
{
    QList<SettingsSection> sections;
    for (const auto &[section, name] : names)
        sections.append(section);
    return sections;
}

QString rawValue(SettingsSection section)
{
    for (const auto &[candidate, name] : names) {
        if (candidate == section)
            return QString::fromLatin1(name);
    }
    return {};
}

std::optional<SettingsSection> fromRawValue(const QString &rawValue)
{
    for (const auto &[section, name] : names) {
        if (rawValue == QLatin1String(name))
            return section;
    }
    return std::nullopt;
}

QString title(SettingsSection section)
{
    return L10n::string(QStringLiteral("settings.section.") + rawValue(section));
}

} // namespace tavrix::settings_section
