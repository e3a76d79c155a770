#include "DAVev/Calendar/CalendarMarkers.h"
#include "DAVev/Calendar/Festivals.h"
#include "tests/Calendar/CalendarTestSupport.h"

#include <gtest/gtest.h>

using tavrix::CalendarMarkers;
using tavrix::DaySublabel;
using tavrix::DaySublabelKind;
using tavrix::Festivals;
using tavrix::test::localDay;

namespace {

// 09:00 local time falls on the same day in Beijing for every zone from UTC−6 to UTC+17, so
// the lunar day (local) and the term or Gregorian festival (Beijing) describe one day.
QDateTime morning(int year, int month, int day)
{
    return localDay(year, month, day, 9);
}

} // namespace

TEST(CalendarMarkers, ChineseModePriority)
{
    struct Case {
        QDate date;
        const char *text;
        DaySublabelKind kind;
    } const cases[] = {
        {{2025, 1, 28}, "除夕", DaySublabelKind::festival},   // 腊月廿九: a 29-day twelfth month
        {{2025, 1, 29}, "春节", DaySublabelKind::festival},
        {{2024, 2, 9}, "除夕", DaySublabelKind::festival},    // 腊月三十
        {{2020, 10, 1}, "中秋节", DaySublabelKind::festival}, // lunar beats 国庆节
        {{2026, 6, 21}, "夏至", DaySublabelKind::term},       // term beats 父亲节
        {{2026, 6, 22}, "初八", DaySublabelKind::lunar},
        {{2025, 1, 5}, "小寒", DaySublabelKind::term},
        {{2019, 1, 5}, "小寒", DaySublabelKind::term},
        {{2025, 5, 11}, "母亲节", DaySublabelKind::festival},
        {{2025, 11, 27}, "感恩节", DaySublabelKind::festival},
        {{2025, 12, 25}, "圣诞节", DaySublabelKind::festival},
        {{2025, 1, 30}, "初二", DaySublabelKind::lunar},
        {{2020, 5, 23}, "闰四月", DaySublabelKind::lunar},
        {{2020, 6, 6}, "十五", DaySublabelKind::lunar},       // a leap month's 15th is no festival date
        {{2025, 2, 12}, "元宵节", DaySublabelKind::festival},
        {{2025, 8, 29}, "七夕", DaySublabelKind::festival},
    };
    for (const Case &c : cases) {
        const DaySublabel expected{QString::fromUtf8(c.text), c.kind};
        const QDateTime date = morning(c.date.year(), c.date.month(), c.date.day());
        EXPECT_EQ(CalendarMarkers::sublabel(date), expected) << c.date.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(CalendarMarkers::sublabel(date, true, "US"), expected) << c.date.toString(Qt::ISODate).toStdString();
    }
}

TEST(CalendarMarkers, LeapMonthDaysMatchTheFestivalOfTheMonthTheyRepeat)
{
    // 2023 had a leap second month: its second day is 龙头节 again.
    EXPECT_EQ(Festivals::fixedName(morning(2023, 3, 23)), QStringLiteral("龙头节"));
}

TEST(CalendarMarkers, RuleFestivals)
{
    EXPECT_EQ(Festivals::ruleName(morning(2026, 6, 21)), QStringLiteral("父亲节"));
    EXPECT_EQ(Festivals::ruleName(morning(2025, 5, 4)), std::nullopt); // first Sunday
    EXPECT_EQ(Festivals::ruleName(morning(2025, 11, 27)), QStringLiteral("感恩节"));
    EXPECT_EQ(Festivals::name(morning(2025, 11, 27)), QStringLiteral("感恩节"));
    EXPECT_EQ(Festivals::name(morning(2025, 1, 29)), QStringLiteral("春节"));
    EXPECT_EQ(Festivals::name(morning(2025, 3, 3)), std::nullopt);
}

TEST(CalendarMarkers, OtherModeShowsOnlyRegionalHolidays)
{
    const auto christmas = CalendarMarkers::sublabel(morning(2025, 12, 25), false, "gb");
    ASSERT_TRUE(christmas.has_value());
    EXPECT_EQ(*christmas, (DaySublabel{"Christmas Day", DaySublabelKind::festival}));
    EXPECT_EQ(CalendarMarkers::sublabel(morning(2025, 7, 4), false, "US")->text, QStringLiteral("Independence Day"));
    EXPECT_EQ(CalendarMarkers::sublabel(morning(2025, 1, 29), false, "GB"), std::nullopt); // no Chinese festival
    EXPECT_EQ(CalendarMarkers::sublabel(morning(2025, 12, 25), false, "ZZ"), std::nullopt);
}
