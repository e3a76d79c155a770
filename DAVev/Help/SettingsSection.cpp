#include "DAVev/Help/SettingsSection.h"

#include "DAVev/Core/L10n.h"

#include <array>

namespace tavrix::settings_section {

namespace {

struct Names {
    SettingsSection section;
    const char *raw;
    const char *icon;
};

constexpr std::array names{
    Names{SettingsSection::account, "account", "person.crop.circle"},
    Names{SettingsSection::appearance, "appearance", "paintpalette.fill"},
    Names{SettingsSection::notch, "notch", "sparkles"},
    Names{SettingsSection::size, "size", "arrow.up.left.and.arrow.down.right"},
    Names{SettingsSection::language, "language", "globe"},
    Names{SettingsSection::shortcuts, "shortcuts", "keyboard"},
    Names{SettingsSection::diagnostics, "diagnostics", "stethoscope"},
    Names{SettingsSection::calendar, "calendar", "calendar"},
    Names{SettingsSection::weather, "weather", "cloud.sun.fill"},
    Names{SettingsSection::privacy, "privacy", "hand.raised.fill"},
    Names{SettingsSection::help, "help", "book"},
};

const Names &namesOf(SettingsSection section)
{
    for (const Names &entry : names) {
        if (entry.section == section)
            return entry;
    }
    return names.front();
}

} // namespace

QList<SettingsSection> allCases()
{
    QList<SettingsSection> sections;
    for (const Names &entry : names)
        sections.append(entry.section);
    return sections;
}

QString rawValue(SettingsSection section)
{
    return QString::fromLatin1(namesOf(section).raw);
}

QString icon(SettingsSection section)
{
    return QString::fromLatin1(namesOf(section).icon);
}

std::optional<SettingsSection> fromRawValue(const QString &rawValue)
{
    for (const Names &entry : names) {
        if (rawValue == QLatin1String(entry.raw))
            return entry.section;
    }
    return std::nullopt;
}

QString title(SettingsSection section)
{
    return L10n::string(QStringLiteral("settings.section.") + rawValue(section));
}

} // namespace tavrix::settings_section
