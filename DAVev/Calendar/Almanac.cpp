#include "DAVev/Calendar/Almanac.h"

#include "DAVev/Calendar/IcuCalendar.h"
#include "DAVev/Calendar/SolarTerms.h"

#include <array>
#include <cmath>
#include <numbers>

namespace tavrix {

namespace {

constexpr double degree = 0.017453292519943295;

const IcuCalendar &localCalendar()
{
    static const IcuCalendar calendar = IcuCalendar::gregorian();
    return calendar;
}

const IcuCalendar &isoCalendar()
{
    static const IcuCalendar calendar = IcuCalendar::iso8601();
    return calendar;
}

IcuCalendar::Day localDay(const QDateTime &date)
{
    return localCalendar().day(date).value_or(IcuCalendar::Day{2000, 1, 1});
}

int nonNegativeMod(int value, int modulus)
{
    const int r = value % modulus;
    return r < 0 ? r + modulus : r;
}

QStringList texts(std::initializer_list<const char16_t *> items)
{
    QStringList list;
    for (const char16_t *item : items)
        list.append(QString::fromUtf16(item));
    return list;
}

const std::array<Almanac::YiJi, 12> &yiJiTable()
{
    static const std::array<Almanac::YiJi, 12> table{{
        {texts({u"出行", u"上任", u"祈福"}), texts({u"动土", u"开仓"})},
        {texts({u"沐浴", u"扫舍", u"疗病"}), texts({u"出行"})},
        {texts({u"祭祀", u"嫁娶", u"祈福"}), texts({u"服药"})},
        {texts({u"修造", u"平路", u"教牛马"}), texts({u"栽种", u"开渠"})},
        {texts({u"嫁娶", u"订盟", u"纳采"}), texts({u"诉讼", u"出行"})},
        {texts({u"造作", u"捕捉", u"收纳"}), texts({u"开市", u"移徙"})},
        {texts({u"求医", u"破屋", u"坏垣"}), texts({u"嫁娶", u"出行"})},
        {texts({u"安床", u"祭祀", u"入殓"}), texts({u"登高", u"行船"})},
        {texts({u"开市", u"入学", u"嫁娶"}), texts({u"诉讼"})},
        {texts({u"进财", u"纳畜", u"纳财"}), texts({u"放债", u"出行"})},
        {texts({u"开市", u"出行", u"动土"}), texts({u"安葬"})},
        {texts({u"筑堤", u"埋穴", u"塞穴"}), texts({u"开市", u"出行"})},
    }};
    return table;
}

QDateTime fromJulian(double julian)
{
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround((julian - 2440587.5) * 86'400'000.0)));
}

} // namespace

const QStringList &Almanac::jianchuNames()
{
    static const QStringList names = texts(
        {u"建", u"除", u"满", u"平", u"定", u"执", u"破", u"危", u"成", u"收", u"开", u"闭"});
    return names;
}

int Almanac::jdn(int year, int month, int day)
{
    if (month <= 2) {
        year -= 1;
        month += 12;
    }
    const int b = 2 - year / 100 + year / 400;
    return static_cast<int>(std::floor(365.25 * (year + 4716))) + static_cast<int>(std::floor(30.6001 * (month + 1)))
           + day + b - 1524;
}

int Almanac::julianDay(const QDateTime &date)
{
    const auto day = localDay(date);
    return jdn(day.year, day.month, day.day);
}

int Almanac::sexagenaryDay(const QDateTime &date)
{
    return nonNegativeMod(julianDay(date) + 49, 60);
}

int Almanac::monthBranch(const QDateTime &date)
{
    const auto day = localDay(date);
    const int firstTerm = SolarTerms::dayOfTerm(day.year, 2 * (day.month - 1));
    return day.day >= firstTerm ? day.month % 12 : (day.month + 11) % 12;
}

int Almanac::jianchu(const QDateTime &date)
{
    return nonNegativeMod(sexagenaryDay(date) % 12 - monthBranch(date), 12);
}

Almanac::YiJi Almanac::yiJi(const QDateTime &date)
{
    return yiJiTable()[static_cast<size_t>(jianchu(date))];
}

double Almanac::moonFraction(int lunarDay)
{
    return (1 - std::cos((lunarDay - 1) * 2 * std::numbers::pi / 29.53)) / 2;
}

bool Almanac::moonWaxing(int lunarDay)
{
    return lunarDay < 16;
}

QString Almanac::moonPhaseName(int lunarDay)
{
    struct Phase {
        int first;
        int last;
        const char16_t *name;
    };
    static constexpr Phase phases[] = {{1, 1, u"朔月"},   {2, 6, u"峨眉月"},  {7, 8, u"上弦月"},  {9, 14, u"盈凸月"},
                                       {15, 16, u"满月"}, {17, 22, u"亏凸月"}, {23, 24, u"下弦月"}};
    for (const Phase &phase : phases) {
        if (lunarDay >= phase.first && lunarDay <= phase.last)
            return QString::fromUtf16(phase.name);
    }
    return QStringLiteral("残月");
}

Almanac::SunTimes Almanac::sunTimes(const QDateTime &date, double lat, double lon)
{
    const double julian = julianDay(date);
    const double n = std::round(julian - 2451545.0 - 0.0009 - lon / -360.0);
    const double meanNoon = lon / -360.0 + 2451545.0009 + n;
    const double m = std::fmod((meanNoon - 2451545.0) * 0.98560028 + 357.5291, 360);
    const double mr = m * degree;
    const double centre = 1.9148 * std::sin(mr) + 0.02 * std::sin(2 * mr) + 0.0003 * std::sin(3 * mr);
    const double lambda = std::fmod(m + centre + 180 + 102.9372, 360) * degree;
    const double sinDelta = std::sin(lambda) * 0.39778850739794974;
    const double cosDelta = std::cos(std::asin(sinDelta));
    const double phi = lat * degree;
    const double cosOmega = (-0.01453808050249695 - std::sin(phi) * sinDelta) / (std::cos(phi) * cosDelta);
    if (!(std::fabs(cosOmega) <= 1))
        return {};
    const double transit = meanNoon + 0.0053 * std::sin(mr) - 0.0069 * std::sin(2 * lambda);
    const double halfDay = std::acos(cosOmega) / degree / 360;
    return {fromJulian(transit - halfDay), fromJulian(transit + halfDay)};
}

int Almanac::isoWeek(const QDateTime &date)
{
    return isoCalendar().field(date, UCAL_WEEK_OF_YEAR).value_or(1);
}

int Almanac::dayOfYear(const QDateTime &date)
{
    return localCalendar().field(date, UCAL_DAY_OF_YEAR).value_or(1);
}

} // namespace tavrix
