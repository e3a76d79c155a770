#include "DAVev/Calendar/Festivals.h"

#include "DAVev/Calendar/IcuCalendar.h"
#include "DAVev/Calendar/LunarCalendar.h"

#include <map>

namespace tavrix {

namespace {

const IcuCalendar &beijingCalendar()
{
    static const IcuCalendar calendar = IcuCalendar::gregorian(IcuCalendar::zoneOrSystem("Asia/Shanghai"));
    return calendar;
}

// Keyed by month × 100 + day.
const std::map<int, const char16_t *> gregorianFestivals{
    {101, u"元旦"},   {214, u"情人节"}, {308, u"妇女节"}, {312, u"植树节"}, {401, u"愚人节"},  {501, u"劳动节"},
    {504, u"青年节"}, {601, u"儿童节"}, {701, u"建党节"}, {801, u"建军节"}, {910, u"教师节"},  {1001, u"国庆节"},
    {1031, u"万圣夜"}, {1111, u"双十一"}, {1224, u"平安夜"}, {1225, u"圣诞节"},
};
const std::map<int, const char16_t *> lunarFestivals{
    {101, u"春节"}, {115, u"元宵节"}, {202, u"龙头节"}, {505, u"端午节"},  {707, u"七夕"},
    {715, u"中元节"}, {815, u"中秋节"}, {909, u"重阳节"}, {1208, u"腊八节"}, {1223, u"小年"},
};

struct Rule {
    int month;
    int weekday; // 1 = Sunday ... 7 = Saturday
    int occurrence;
    const char16_t *name;
};
const Rule rules[] = {
    {5, 1, 2, u"母亲节"},
    {6, 1, 3, u"父亲节"},
    {11, 5, 4, u"感恩节"},
};

std::optional<QString> lookup(const std::map<int, const char16_t *> &table, int key)
{
    const auto found = table.find(key);
    if (found == table.end())
        return std::nullopt;
    return QString::fromUtf16(found->second);
}

bool isNewYearsEve(const QDateTime &date)
{
    const auto next = beijingCalendar().add(date, UCAL_DATE, 1);
    if (!next)
        return false;
    const LunarDay following = LunarCalendar::lunar(*next);
    return following.month == 1 && following.day == 1;
}

} // namespace

std::optional<QString> Festivals::fixedName(const QDateTime &date)
{
    if (isNewYearsEve(date))
        return QStringLiteral("除夕");
    const LunarDay lunar = LunarCalendar::lunar(date);
    if (auto name = lookup(lunarFestivals, lunar.month * 100 + lunar.day))
        return name;
    const auto day = beijingCalendar().day(date);
    if (!day)
        return std::nullopt;
    return lookup(gregorianFestivals, day->month * 100 + day->day);
}

std::optional<QString> Festivals::ruleName(const QDateTime &date)
{
    const auto day = beijingCalendar().day(date);
    const auto weekday = beijingCalendar().field(date, UCAL_DAY_OF_WEEK);
    if (!day || !weekday)
        return std::nullopt;
    const int occurrence = (day->day - 1) / 7 + 1;
    for (const Rule &rule : rules) {
        if (rule.month == day->month && rule.weekday == *weekday && rule.occurrence == occurrence)
            return QString::fromUtf16(rule.name);
    }
    return std::nullopt;
}

std::optional<QString> Festivals::name(const QDateTime &date)
{
    if (auto fixed = fixedName(date))
        return fixed;
    return ruleName(date);
}

} // namespace tavrix
