#include "DAVev/Calendar/CalendarSettings.h"

#include "DAVev/Core/SystemLocale.h"
#include "Platform/Runtime/Preferences.h"

namespace tavrix {

namespace {

CalendarStyle storedStyle(const platform::Preferences &preferences)
{
    const auto raw = preferences.stringValue(QString::fromLatin1(CalendarSettings::styleKey));
    return calendarStyle::fromRaw(raw.value_or(QString())).value_or(CalendarStyle::automatic);
}

} // namespace

CalendarSettings::CalendarSettings(platform::Preferences &preferences, LocaleSource systemLocale, QObject *parent)
    : QObject(parent), m_preferences(preferences), m_systemLocale(std::move(systemLocale)),
      m_style(storedStyle(preferences))
{
}

void CalendarSettings::setStyle(CalendarStyle style)
{
    m_style = style;
    m_preferences.set(QString::fromLatin1(styleKey), calendarStyle::rawValue(style));
    emit styleChanged(style);
}

bool CalendarSettings::usesChinese() const
{
    switch (m_style) {
    case CalendarStyle::chinese:
        return true;
    case CalendarStyle::plain:
        return false;
    case CalendarStyle::automatic:
        break;
    }
    return regionIsChinese();
}

QString CalendarSettings::region() const
{
    return regionOf(m_systemLocale());
}

bool CalendarSettings::regionIsChinese() const
{
    return isChineseLocale(m_systemLocale());
}

QString CalendarSettings::systemLocaleName()
{
    return SystemLocale::name("LC_TIME");
}

QString CalendarSettings::regionOf(const QString &localeName)
{
    const QString country = SystemLocale::region(localeName);
    return country.isEmpty() ? QStringLiteral("US") : country;
}

bool CalendarSettings::isChineseLocale(const QString &localeName)
{
    static const QStringList chineseRegions{QStringLiteral("CN"), QStringLiteral("HK"), QStringLiteral("MO"),
                                            QStringLiteral("TW"), QStringLiteral("SG")};
    if (chineseRegions.contains(SystemLocale::region(localeName)))
        return true;
    return SystemLocale::language(localeName) == QLatin1String("zh");
}

} // namespace tavrix
