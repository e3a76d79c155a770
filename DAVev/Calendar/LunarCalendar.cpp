#include "DAVev/Calendar/LunarCalendar.h"

#include "DAVev/Calendar/IcuCalendar.h"
#include "DAVev/Calendar/LunarMonths.h"

#include <algorithm>
#include <array>

namespace tavrix {

namespace {

const std::array<const char16_t *, 12> monthNames{u"正月", u"二月", u"三月", u"四月", u"五月", u"六月",
                                                  u"七月", u"八月", u"九月", u"十月", u"冬月", u"腊月"};
const std::array<const char16_t *, 30> dayNames{
    u"初一", u"初二", u"初三", u"初四", u"初五", u"初六", u"初七", u"初八", u"初九", u"初十",
    u"十一", u"十二", u"十三", u"十四", u"十五", u"十六", u"十七", u"十八", u"十九", u"二十",
    u"廿一", u"廿二", u"廿三", u"廿四", u"廿五", u"廿六", u"廿七", u"廿八", u"廿九", u"三十"};
const std::array<const char16_t *, 10> stems{u"甲", u"乙", u"丙", u"丁", u"戊", u"己", u"庚", u"辛", u"壬", u"癸"};
const std::array<const char16_t *, 12> branches{u"子", u"丑", u"寅", u"卯", u"辰", u"巳",
                                                u"午", u"未", u"申", u"酉", u"戌", u"亥"};
const std::array<const char16_t *, 12> zodiac{u"鼠", u"牛", u"虎", u"兔", u"龙", u"蛇",
                                              u"马", u"羊", u"猴", u"鸡", u"狗", u"猪"};

const IcuCalendar &chineseCalendar()
{
    static const IcuCalendar calendar = IcuCalendar::chinese();
    return calendar;
}

int nonNegativeMod(int value, int modulus)
{
    const int r = value % modulus;
    return r < 0 ? r + modulus : r;
}

template <size_t N>
QString entry(const std::array<const char16_t *, N> &table, int index)
{
    return QString::fromUtf16(table[static_cast<size_t>(std::clamp(index, 0, static_cast<int>(N) - 1))]);
}

// The platform's arithmetic is too coarse for new moons within minutes of midnight, so the
// computed months take its place wherever the solar terms are known to the day.
std::optional<LunarMonths::Date> computed(const QDateTime &date)
{
    const auto localDay = chineseCalendar().field(date, UCAL_JULIAN_DAY);
    return localDay ? LunarMonths::dateOf(*localDay) : std::nullopt;
}

// n = cycle year − 1, the place of the lunar year in the sixty-year cycle.
int cycleIndexOf(const QDateTime &date)
{
    if (const auto lunar = computed(date))
        return lunar->cycleYear - 1;
    return chineseCalendar().field(date, UCAL_YEAR).value_or(1) - 1;
}

} // namespace

QString LunarDay::monthName() const
{
    const QString name = entry(monthNames, month - 1);
    return isLeapMonth ? QStringLiteral("闰") + name : name;
}

QString LunarDay::dayName() const
{
    return entry(dayNames, day - 1);
}

QString LunarDay::cellLabel() const
{
    return isMonthStart() ? monthName() : dayName();
}

LunarDay LunarCalendar::lunar(const QDateTime &date)
{
    if (const auto lunar = computed(date))
        return lunar->day;
    const IcuCalendar &chinese = chineseCalendar();
    return LunarDay{chinese.field(date, UCAL_MONTH).value_or(0) + 1, chinese.field(date, UCAL_DATE).value_or(1),
                    chinese.field(date, UCAL_IS_LEAP_MONTH).value_or(0) != 0};
}

QString LunarCalendar::ganzhiYear(const QDateTime &date)
{
    const int n = cycleIndexOf(date);
    return entry(stems, nonNegativeMod(n, 10)) + entry(branches, nonNegativeMod(n, 12)) + QStringLiteral("年");
}

QString LunarCalendar::zodiacSign(const QDateTime &date)
{
    return entry(zodiac, nonNegativeMod(cycleIndexOf(date), 12));
}

} // namespace tavrix
