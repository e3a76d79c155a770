#include "DAVev/Calendar/SolarTerms.h"
#include "tests/Calendar/CalendarTestSupport.h"

#include <gtest/gtest.h>

using tavrix::SolarTerms;
using tavrix::test::zoneDay;

TEST(SolarTerms, DayOfTerm)
{
    struct Case {
        int year;
        int index;
        int day;
    } const cases[] = {
        {2025, 2, 3},  {2026, 0, 5},  {2000, 0, 6}, {2000, 5, 20}, {2024, 5, 20}, {2024, 23, 21},
        {2019, 0, 5},  {1950, 5, 21}, {2100, 0, 5}, {1900, 0, 6},  {2025, 24, 0}, {2025, -1, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SolarTerms::dayOfTerm(c.year, c.index), c.day) << c.year << " term " << c.index;
}

TEST(SolarTerms, NamesRunFromSlightColdToWinterSolstice)
{
    ASSERT_EQ(SolarTerms::names().size(), 24);
    EXPECT_EQ(SolarTerms::names().front(), QStringLiteral("小寒"));
    EXPECT_EQ(SolarTerms::names().at(5), QStringLiteral("春分"));
    EXPECT_EQ(SolarTerms::names().back(), QStringLiteral("冬至"));
}

TEST(SolarTerms, TermOfADateIsJudgedInBeijing)
{
    EXPECT_EQ(SolarTerms::term(zoneDay("Asia/Shanghai", 2025, 1, 2)), std::nullopt);
    EXPECT_EQ(SolarTerms::term(zoneDay("Asia/Shanghai", 2025, 1, 5)), QStringLiteral("小寒"));
    EXPECT_EQ(SolarTerms::term(zoneDay("Asia/Shanghai", 2025, 1, 20)), QStringLiteral("大寒"));
    EXPECT_EQ(SolarTerms::term(zoneDay("Asia/Shanghai", 2026, 6, 21)), QStringLiteral("夏至"));
    // Midnight in Tokyo is still the day before in Beijing; midnight in New York is already that day.
    EXPECT_EQ(SolarTerms::term(zoneDay("Asia/Tokyo", 2025, 1, 5)), std::nullopt);
    EXPECT_EQ(SolarTerms::term(zoneDay("America/New_York", 2025, 1, 5)), QStringLiteral("小寒"));
}
