#include "DAVev/Calendar/LunarMonths.h"

#include "DAVev/Calendar/DeltaT.h"
#include "DAVev/Calendar/NewMoon.h"
#include "DAVev/Calendar/SolarTerms.h"

#include <QDate>

#include <algorithm>
#include <array>
#include <cmath>

namespace tavrix {

namespace {

constexpr int firstYear = 1900;
constexpr int lastYear = 2100;
constexpr int winterSolstice = 23;
constexpr double utc8 = 8.0 / 24;
// 116°25′ east, the meridian the calendar was reckoned on from 1912 to 1928.
constexpr double beijingMeanTime = (7 + 45 / 60.0 + 40 / 3600.0) / 24;
constexpr double julianYear = 365.25;
constexpr double j2000 = 2451545.0;

// The civil day (Julian day number) of an instant given as a Julian Ephemeris Day.
qint64 civilDay(double ephemerisDay)
{
    static const double meridianFrom = static_cast<double>(QDate(1912, 1, 1).toJulianDay()) - 0.5 - utc8;
    static const double meridianUntil = static_cast<double>(QDate(1929, 1, 1).toJulianDay()) - 0.5 - utc8;
    const double universal = ephemerisDay - DeltaT::seconds(2000 + (ephemerisDay - j2000) / julianYear) / 86400;
    const double offset = universal >= meridianFrom && universal < meridianUntil ? beijingMeanTime : utc8;
    return static_cast<qint64>(std::floor(universal + 0.5 + offset));
}

qint64 newMoonDay(int lunation)
{
    return civilDay(NewMoon::julianEphemerisDay(lunation));
}

int lunationOnOrBefore(qint64 day)
{
    int lunation = NewMoon::lunationNear(static_cast<double>(day));
    while (newMoonDay(lunation) > day)
        --lunation;
    while (newMoonDay(lunation + 1) <= day)
        ++lunation;
    return lunation;
}

qint64 termDay(int year, int index)
{
    return QDate(year, index / 2 + 1, SolarTerms::dayOfTerm(year, index)).toJulianDay();
}

// The major terms (the odd indexes, 大寒 … 冬至) of two years, in order.
std::array<qint64, 24> majorTermDays(int year)
{
    std::array<qint64, 24> days{};
    for (int i = 0; i < 12; ++i) {
        days[static_cast<size_t>(i)] = termDay(year, 2 * i + 1);
        days[static_cast<size_t>(i + 12)] = termDay(year + 1, 2 * i + 1);
    }
    return days;
}

// The months from the eleventh month of `year` up to the eleventh month of the next year.
struct Sui {
    int year;
    int months; // 12 or 13
    std::array<qint64, 14> starts; // starts[months] is the next eleventh month
    int leapIndex; // -1 without a leap month

    explicit Sui(int firstLunation, int nextEleventh, int eleventhYear)
        : year(eleventhYear), months(nextEleventh - firstLunation), starts{}, leapIndex(-1)
    {
        for (int i = 0; i <= months; ++i)
            starts[static_cast<size_t>(i)] = newMoonDay(firstLunation + i);
        if (months == 13)
            leapIndex = firstMonthWithoutMajorTerm();
    }

    int firstMonthWithoutMajorTerm() const
    {
        const auto terms = majorTermDays(year);
        for (int i = 0; i < months; ++i) {
            const qint64 begin = starts[static_cast<size_t>(i)];
            const qint64 end = starts[static_cast<size_t>(i + 1)];
            if (std::none_of(terms.begin(), terms.end(), [&](qint64 term) { return term >= begin && term < end; }))
                return i;
        }
        return -1;
    }
};

std::optional<Sui> suiHolding(qint64 day)
{
    int year = QDate::fromJulianDay(day).year();
    if (year < firstYear || year > lastYear)
        return std::nullopt;
    int first = lunationOnOrBefore(termDay(year, winterSolstice));
    if (newMoonDay(first) > day) {
        if (year == firstYear)
            return std::nullopt;
        first = lunationOnOrBefore(termDay(--year, winterSolstice));
    }
    if (year == lastYear)
        return std::nullopt;
    const Sui sui(first, lunationOnOrBefore(termDay(year + 1, winterSolstice)), year);
    if (sui.months < 12 || sui.months > 13 || (sui.months == 13 && sui.leapIndex < 0))
        return std::nullopt;
    return sui;
}

int cycleYearOf(int lunarYear)
{
    const int r = (lunarYear - 4) % 60;
    return (r < 0 ? r + 60 : r) + 1;
}

} // namespace

std::optional<LunarMonths::Date> LunarMonths::dateOf(qint64 julianDay)
{
    const auto sui = suiHolding(julianDay);
    if (!sui)
        return std::nullopt;
    int index = 0;
    while (sui->starts[static_cast<size_t>(index + 1)] <= julianDay)
        ++index;
    const bool leap = index == sui->leapIndex;
    // Months counted from the eleventh, the leap month sharing the number of the one before.
    const int counted = index - (sui->leapIndex >= 0 && index >= sui->leapIndex ? 1 : 0);
    const int month = (10 + counted) % 12 + 1;
    const int lunarYear = counted >= 2 ? sui->year + 1 : sui->year;
    const int day = static_cast<int>(julianDay - sui->starts[static_cast<size_t>(index)]) + 1;
    return Date{cycleYearOf(lunarYear), LunarDay{month, day, leap}};
}

} // namespace tavrix
