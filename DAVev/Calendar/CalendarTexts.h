#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace tavrix {

// Date texts of the calendar panel that come from the locale's own data.
class CalendarTexts {
public:
    // The full weekday name of `date` in the system zone, through the locale's best pattern
    // for the skeleton "EEEE"; `languageCode` is a BCP 47 code such as "zh-Hans".
    static QString weekday(const QDateTime &date, const QString &languageCode);
    // The twelve short month names of a POSIX locale name ("de_DE.UTF-8"); empty when the
    // locale data has none.
    static QStringList shortMonths(const QString &posixLocale);
};

} // namespace tavrix
