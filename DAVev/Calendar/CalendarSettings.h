#pragma once

#include "DAVev/Calendar/CalendarStyle.h"

#include <QObject>
#include <QString>

#include <functional>

namespace tavrix {

namespace platform {
class Preferences;
}

// The calendar's one option, its style, kept under the preference "calendarStyle", and
// whether the calendar shows Chinese information.
class CalendarSettings : public QObject {
    Q_OBJECT
public:
    // The system locale's name in POSIX form ("zh_TW.UTF-8"), read afresh on every call.
    using LocaleSource = std::function<QString()>;

    static constexpr const char *styleKey = "calendarStyle";

    explicit CalendarSettings(platform::Preferences &preferences, LocaleSource systemLocale = systemLocaleName,
                              QObject *parent = nullptr);

    CalendarStyle style() const { return m_style; }
    // Stores the value and writes it at once, also when it is unchanged.
    void setStyle(CalendarStyle style);

    bool usesChinese() const;
    // The system locale's name, which may differ from the application's language.
    QString systemLocale() const { return m_systemLocale(); }
    // The system locale's region code; "US" when it has none.
    QString region() const;
    // CN, HK, MO, TW or SG as region, or Chinese as language.
    bool regionIsChinese() const;

    // LC_ALL, then LC_TIME (the regional format), then LANG.
    static QString systemLocaleName();
    static QString regionOf(const QString &localeName);
    static bool isChineseLocale(const QString &localeName);

signals:
    void styleChanged(CalendarStyle style);

private:
    platform::Preferences &m_preferences;
    LocaleSource m_systemLocale;
    CalendarStyle m_style;
};

} // namespace tavrix
