#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace tavrix {

// Traditional almanac facts of a local calendar day (sexagenary day, month branch, day
// officer with its advice) and a few astronomical ones (moon by lunar day, sun times).
// Branch numbers: 0 = 子 ... 11 = 亥; sexagenary numbers: 0 = 甲子 ... 59 = 癸亥.
class Almanac {
public:
    struct YiJi {
        QStringList yi; // favourable
        QStringList ji; // unfavourable
    };
    struct SunTimes {
        std::optional<QDateTime> rise;
        std::optional<QDateTime> set;
    };

    static const QStringList &jianchuNames();

    static int julianDay(const QDateTime &date);
    static int jdn(int year, int month, int day);
    static int sexagenaryDay(const QDateTime &date);
    static int monthBranch(const QDateTime &date);
    static int jianchu(const QDateTime &date);
    static YiJi yiJi(const QDateTime &date);

    static double moonFraction(int lunarDay);
    static bool moonWaxing(int lunarDay);
    static QString moonPhaseName(int lunarDay);

    // Both absent when the sun does not cross the horizon that day (polar day or night).
    static SunTimes sunTimes(const QDateTime &date, double lat, double lon);

    static int isoWeek(const QDateTime &date);
    static int dayOfYear(const QDateTime &date);
};

} // namespace tavrix
