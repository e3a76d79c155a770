#pragma once

#include "DAVev/Calendar/CalendarMarkers.h"
#include "DAVev/Calendar/HolidayProvider.h"

#include <QDateTime>
#include <QTimeZone>

#include <ostream>

namespace tavrix::test {

// The start of a day in the process's time zone, or at `hour` o'clock.
inline QDateTime localDay(int year, int month, int day, int hour = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, 0));
}

// The start of a day in a named zone.
inline QDateTime zoneDay(const char *zone, int year, int month, int day)
{
    return QDateTime(QDate(year, month, day), QTime(0, 0), QTimeZone(zone));
}

} // namespace tavrix::test

namespace tavrix {

inline void PrintTo(const DaySublabel &label, std::ostream *out)
{
    static const char *const kinds[] = {"lunar", "term", "festival"};
    *out << label.text.toStdString() << " (" << kinds[static_cast<int>(label.kind)] << ")";
}

inline void PrintTo(const HolidayProvider::Entry &entry, std::ostream *out)
{
    *out << entry.name.toStdString() << " (" << entry.type.toStdString() << ")";
}

} // namespace tavrix
