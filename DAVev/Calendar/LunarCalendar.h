#pragma once

#include <QDateTime>
#include <QString>

namespace tavrix {

// One date of the Chinese lunisolar calendar.
struct LunarDay {
    int month = 1; // 1-12; a leap month carries the number of the month it follows
    int day = 1;   // 1-30
    bool isLeapMonth = false;

    // The month name on a month's first day (正月, 闰四月), the day name (初二, 廿九) otherwise.
    QString cellLabel() const;
    QString monthName() const;
    QString dayName() const;
    bool isMonthStart() const { return day == 1; }

    bool operator==(const LunarDay &) const = default;
};

// Lunar dates, cycle years and zodiac animals of the local calendar day, in the system time
// zone found when first used. The months are computed from new moons and solar terms for
// 1900-2100 (LunarMonths) and come from the platform's Chinese calendar outside those years.
class LunarCalendar {
public:
    static LunarDay lunar(const QDateTime &date);
    static QString ganzhiYear(const QDateTime &date); // such as 甲辰年
    static QString zodiacSign(const QDateTime &date); // such as 龙
};

} // namespace tavrix
