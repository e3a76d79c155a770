#include "DAVev/Calendar/CalendarSettings.h"

#include "Platform/Runtime/Preferences.h"

#include <unicode/locid.h>

namespace tavrix {

namespace {

// "zh_TW.UTF-8@euro" → the ICU locale zh_TW; the encoding and modifier say nothing of place.
icu::Locale localeOf(const QString &posixName)
{
    QString name = posixName;
    name = name.left(name.indexOf(QLatin1Char('@')));
    name = name.left(name.indexOf(QLatin1Char('.')));
    if (name == QLatin1String("C") || name == QLatin1String("POSIX"))
        name.clear();
    return icu::Locale(name.toUtf8().constData());
}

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
    for (const char *variable : {"LC_ALL", "LC_TIME", "LANG"}) {
        const QString value = qEnvironmentVariable(variable);
        if (!value.isEmpty())
            return value;
    }
    return {};
}

QString CalendarSettings::regionOf(const QString &localeName)
{
    const QString country = QString::fromLatin1(localeOf(localeName).getCountry());
    return country.isEmpty() ? QStringLiteral("US") : country;
}

bool CalendarSettings::isChineseLocale(const QString &localeName)
{
    const icu::Locale locale = localeOf(localeName);
    const QString country = QString::fromLatin1(locale.getCountry());
    static const QStringList chineseRegions{QStringLiteral("CN"), QStringLiteral("HK"), QStringLiteral("MO"),
                                            QStringLiteral("TW"), QStringLiteral("SG")};
    if (chineseRegions.contains(country))
        return true;
    return QLatin1String(locale.getLanguage()) == QLatin1String("zh");
}

} // namespace tavrix
