#include "DAVev/Calendar/LunarCalendar.h"
#include "tests/Calendar/CalendarTestSupport.h"

#include <gtest/gtest.h>

using tavrix::LunarCalendar;
using tavrix::LunarDay;
using tavrix::test::localDay;

namespace {

struct LunarCase {
    QDate date;
    LunarDay expected;
    const char *label;
};

} // namespace

TEST(LunarCalendar, LunarDatesWithLeapMonths)
{
    const LunarCase cases[] = {
        {{2020, 5, 23}, {4, 1, true}, "闰四月"},   {{2020, 5, 24}, {4, 2, true}, "初二"},
        {{2023, 3, 22}, {2, 1, true}, "闰二月"},   {{2025, 7, 25}, {6, 1, true}, "闰六月"},
        {{2033, 12, 22}, {11, 1, true}, "闰冬月"}, {{2025, 1, 29}, {1, 1, false}, "正月"},
        {{2024, 2, 9}, {12, 30, false}, "三十"},   {{2025, 1, 28}, {12, 29, false}, "廿九"},
        {{2024, 2, 10}, {1, 1, false}, "正月"},    {{2020, 4, 22}, {3, 30, false}, "三十"},
    };
    for (const LunarCase &c : cases) {
        const LunarDay lunar = LunarCalendar::lunar(localDay(c.date.year(), c.date.month(), c.date.day()));
        EXPECT_EQ(lunar, c.expected) << c.date.toString(Qt::ISODate).toStdString() << " gave " << lunar.month
                                     << "/" << lunar.day << (lunar.isLeapMonth ? " leap" : "");
        EXPECT_EQ(lunar.cellLabel(), QString::fromUtf8(c.label)) << c.date.toString(Qt::ISODate).toStdString();
    }
}

TEST(LunarCalendar, NamesClampOutOfRangeNumbers)
{
    EXPECT_EQ((LunarDay{4, 31, false}).dayName(), QStringLiteral("三十"));
    EXPECT_EQ((LunarDay{4, 0, false}).dayName(), QStringLiteral("初一"));
    EXPECT_EQ((LunarDay{4, -5, false}).cellLabel(), QStringLiteral("初一"));
    EXPECT_EQ((LunarDay{13, 1, false}).monthName(), QStringLiteral("腊月"));
    EXPECT_EQ((LunarDay{0, 1, true}).monthName(), QStringLiteral("闰正月"));
    EXPECT_EQ((LunarDay{11, 1, false}).cellLabel(), QStringLiteral("冬月"));
    EXPECT_TRUE((LunarDay{11, 1, false}).isMonthStart());
    EXPECT_FALSE((LunarDay{11, 2, false}).isMonthStart());
}

TEST(LunarCalendar, CycleYearAndAnimalChangeAtTheLunarNewYear)
{
    struct Case {
        QDate date;
        const char *year;
        const char *animal;
    } const cases[] = {
        {{2024, 3, 1}, "甲辰年", "龙"},  // cycle year 41
        {{1984, 3, 1}, "甲子年", "鼠"},  // cycle year 1
        {{2043, 6, 1}, "癸亥年", "猪"},  // cycle year 60
        {{2024, 2, 9}, "癸卯年", "兔"},  // New Year's Eve
        {{2024, 2, 10}, "甲辰年", "龙"}, // New Year's Day
        {{2024, 2, 4}, "癸卯年", "兔"},  // 立春 does not change the year
    };
    for (const Case &c : cases) {
        const QDateTime date = localDay(c.date.year(), c.date.month(), c.date.day(), 12);
        EXPECT_EQ(LunarCalendar::ganzhiYear(date), QString::fromUtf8(c.year)) << c.date.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(LunarCalendar::zodiacSign(date), QString::fromUtf8(c.animal)) << c.date.toString(Qt::ISODate).toStdString();
    }
}
