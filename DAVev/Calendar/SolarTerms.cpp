#include "DAVev/Calendar/SolarTerms.h"

#include "DAVev/Calendar/IcuCalendar.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>

namespace tavrix {

namespace {

// The constant C of day = ⌊Y × 0.2422 + C⌋ − L per term, fitted for each century.
constexpr std::array<double, 24> c20{6.11,   20.84,  4.6295, 19.4599, 6.3826, 21.4155, 5.59,  20.888,
                                     6.318,  21.86,  6.5,    22.20,   7.928,  23.65,   8.35,  23.95,
                                     8.44,   23.822, 9.098,  24.218,  8.218,  23.08,   7.9,   22.60};
constexpr std::array<double, 24> c21{5.4055, 20.12,  3.87,   18.73,  5.63,   20.646, 4.81,   20.1,
                                     5.52,   21.04,  5.678,  21.37,  7.108,  22.83,  7.5,    23.13,
                                     7.646,  23.042, 8.318,  23.438, 7.438,  22.36,  7.18,   21.94};

// The days the formula misses, checked against the sun's apparent longitude for every term
// of 1900-2100 (tests/Calendar/SolarTermsAstronomyTest.cpp).
struct Correction {
    int year;
    int index;
    int days;
    constexpr auto key() const { return std::tie(year, index); }
};
constexpr bool before(const Correction &a, const Correction &b)
{
    return a.key() < b.key();
}
constexpr Correction corrections[] = {
    {1900, 0, -1}, {1900, 1, -1}, {1900, 2, -1}, {1900, 3, -1}, {1902, 10, 1}, {1911, 8, 1},
    {1914, 2, -1}, {1914, 23, 1}, {1915, 4, -1}, {1922, 13, 1}, {1923, 3, -1}, {1925, 12, 1},
    {1927, 16, 1}, {1928, 11, 1}, {1942, 17, 1}, {1947, 2, -1}, {1947, 23, 1}, {1948, 4, -1},
    {1951, 23, 1}, {1978, 21, 1}, {1980, 23, 1}, {1982, 0, 1}, {1984, 23, 1}, {2002, 14, 1},
    {2008, 9, 1}, {2016, 12, 1}, {2019, 0, -1}, {2021, 23, -1}, {2026, 3, -1}, {2082, 1, 1},
    {2084, 5, 1}, {2089, 19, 1}, {2089, 20, 1}, {2100, 0, -1}, {2100, 1, -1}, {2100, 3, -1},
    {2100, 6, 1}, {2100, 13, 1}, {2100, 23, 1},
};
static_assert(std::is_sorted(std::begin(corrections), std::end(corrections), before));

int correctionFor(int year, int index)
{
    const Correction probe{year, index, 0};
    const auto *found = std::lower_bound(std::begin(corrections), std::end(corrections), probe, before);
    return found != std::end(corrections) && found->key() == probe.key() ? found->days : 0;
}

const IcuCalendar &beijingCalendar()
{
    static const IcuCalendar calendar = IcuCalendar::gregorian(IcuCalendar::zoneOrSystem("Asia/Shanghai"));
    return calendar;
}

} // namespace

const QStringList &SolarTerms::names()
{
    static const QStringList list{
        QStringLiteral("小寒"), QStringLiteral("大寒"), QStringLiteral("立春"), QStringLiteral("雨水"),
        QStringLiteral("惊蛰"), QStringLiteral("春分"), QStringLiteral("清明"), QStringLiteral("谷雨"),
        QStringLiteral("立夏"), QStringLiteral("小满"), QStringLiteral("芒种"), QStringLiteral("夏至"),
        QStringLiteral("小暑"), QStringLiteral("大暑"), QStringLiteral("立秋"), QStringLiteral("处暑"),
        QStringLiteral("白露"), QStringLiteral("秋分"), QStringLiteral("寒露"), QStringLiteral("霜降"),
        QStringLiteral("立冬"), QStringLiteral("小雪"), QStringLiteral("大雪"), QStringLiteral("冬至")};
    return list;
}

int SolarTerms::dayOfTerm(int year, int index)
{
    if (index < 0 || index > 23)
        return 0;
    const double y = year % 100;
    // Before March the year's leap day has not happened yet.
    const double leaps = index < 4 ? std::floor((y - 1) / 4) : std::floor(y / 4);
    const double c = (year < 2000 ? c20 : c21)[static_cast<size_t>(index)];
    const int day = static_cast<int>(std::floor(y * 0.2422 + c) - leaps);
    return day + correctionFor(year, index);
}

std::optional<QString> SolarTerms::term(const QDateTime &date)
{
    const auto day = beijingCalendar().day(date);
    if (!day)
        return std::nullopt;
    const int first = 2 * (day->month - 1);
    for (const int index : {first, first + 1}) {
        if (day->day == dayOfTerm(day->year, index))
            return names().at(index);
    }
    return std::nullopt;
}

} // namespace tavrix
