#include "DAVev/Calendar/Almanac.h"
#include "DAVev/Calendar/SolarTerms.h"
#include "tests/Calendar/CalendarTestSupport.h"

#include <gtest/gtest.h>

using tavrix::Almanac;
using tavrix::test::localDay;

TEST(Almanac, JulianAndSexagenaryDays)
{
    EXPECT_EQ(Almanac::jdn(2000, 1, 1), 2451545);
    EXPECT_EQ(Almanac::jdn(2024, 2, 10), 2460351);
    EXPECT_EQ(Almanac::jdn(1900, 3, 1), 2415080);
    EXPECT_EQ(Almanac::julianDay(localDay(2000, 1, 1)), 2451545);
    EXPECT_EQ(Almanac::julianDay(localDay(2000, 1, 1, 23)), 2451545);
    EXPECT_EQ(Almanac::sexagenaryDay(localDay(2000, 1, 1)), 54); // 戊午
    EXPECT_EQ(Almanac::sexagenaryDay(localDay(2024, 2, 10)), 40); // 甲辰
}

TEST(Almanac, MonthBranchTurnsOnTheMonthsFirstTerm)
{
    EXPECT_EQ(Almanac::monthBranch(localDay(2025, 1, 4)), 0);  // 子, before 小寒
    EXPECT_EQ(Almanac::monthBranch(localDay(2025, 1, 5)), 1);  // 丑, from 小寒
    EXPECT_EQ(Almanac::monthBranch(localDay(2025, 2, 2)), 1);
    EXPECT_EQ(Almanac::monthBranch(localDay(2025, 2, 3)), 2);  // 寅, from 立春
    EXPECT_EQ(Almanac::monthBranch(localDay(2025, 12, 7)), 0); // 子, from 大雪
    // The formula alone put 2019's 小寒 on the 6th.
    EXPECT_EQ(Almanac::monthBranch(localDay(2019, 1, 5)), 1);
}

TEST(Almanac, OfficersFollowDayByDayAndRepeatOnATermDay)
{
    for (int day = 1; day <= 31; ++day) {
        const QDateTime date = localDay(2025, 1, day);
        const int branch = Almanac::sexagenaryDay(date) % 12;
        EXPECT_EQ(Almanac::jianchu(date) == 0, branch == Almanac::monthBranch(date)) << day;
        if (day == 1)
            continue;
        const int previous = Almanac::jianchu(localDay(2025, 1, day - 1));
        const bool termDay = day == tavrix::SolarTerms::dayOfTerm(2025, 0);
        EXPECT_EQ(Almanac::jianchu(date), termDay ? previous : (previous + 1) % 12) << day;
    }
}

TEST(Almanac, AdviceIsTheOfficersRow)
{
    QDateTime jianDay;
    for (int day = 1; day <= 31 && !jianDay.isValid(); ++day) {
        if (Almanac::jianchu(localDay(2025, 3, day)) == 0)
            jianDay = localDay(2025, 3, day);
    }
    ASSERT_TRUE(jianDay.isValid());
    const Almanac::YiJi advice = Almanac::yiJi(jianDay);
    EXPECT_EQ(advice.yi, QStringList({"出行", "上任", "祈福"}));
    EXPECT_EQ(advice.ji, QStringList({"动土", "开仓"}));
    const Almanac::YiJi next = Almanac::yiJi(jianDay.addDays(1));
    EXPECT_EQ(next.yi, QStringList({"沐浴", "扫舍", "疗病"}));
    EXPECT_EQ(next.ji, QStringList({"出行"}));
    EXPECT_EQ(Almanac::jianchuNames().size(), 12);
    EXPECT_EQ(Almanac::jianchuNames().at(11), QStringLiteral("闭"));
}

TEST(Almanac, MoonByLunarDay)
{
    EXPECT_DOUBLE_EQ(Almanac::moonFraction(1), 0.0);
    EXPECT_NEAR(Almanac::moonFraction(8), 0.459, 0.001);
    EXPECT_NEAR(Almanac::moonFraction(16), 0.99938, 0.00001);
    EXPECT_TRUE(Almanac::moonWaxing(15));
    EXPECT_FALSE(Almanac::moonWaxing(16));
    struct Case {
        int day;
        const char *name;
    } const cases[] = {{1, "朔月"},   {2, "峨眉月"},  {6, "峨眉月"},  {7, "上弦月"},  {8, "上弦月"},
                       {9, "盈凸月"}, {14, "盈凸月"}, {15, "满月"},   {16, "满月"},   {17, "亏凸月"},
                       {22, "亏凸月"}, {23, "下弦月"}, {24, "下弦月"}, {25, "残月"},   {30, "残月"},
                       {0, "残月"},   {-3, "残月"},   {31, "残月"}};
    for (const Case &c : cases)
        EXPECT_EQ(Almanac::moonPhaseName(c.day), QString::fromUtf8(c.name)) << c.day;
}

TEST(Almanac, SunriseAndSunsetInBeijing)
{
    const auto times = Almanac::sunTimes(localDay(2025, 6, 21, 12), 39.9042, 116.4074);
    ASSERT_TRUE(times.rise && times.set);
    const QDateTime rise(QDate(2025, 6, 20), QTime(20, 47), QTimeZone::utc());
    const QDateTime set(QDate(2025, 6, 21), QTime(11, 47), QTimeZone::utc());
    EXPECT_LE(std::abs(times.rise->secsTo(rise)), 60) << times.rise->toUTC().toString(Qt::ISODate).toStdString();
    EXPECT_LE(std::abs(times.set->secsTo(set)), 60) << times.set->toUTC().toString(Qt::ISODate).toStdString();
}

TEST(Almanac, NoSunTimesInPolarDayOrNight)
{
    for (const QDateTime &date : {localDay(2025, 6, 21, 12), localDay(2025, 12, 21, 12)}) {
        const auto times = Almanac::sunTimes(date, 80, 0);
        EXPECT_FALSE(times.rise.has_value());
        EXPECT_FALSE(times.set.has_value());
    }
}

TEST(Almanac, IsoWeekAcrossAYearEndAndDayOfYear)
{
    EXPECT_EQ(Almanac::isoWeek(localDay(2025, 12, 28)), 52); // Sunday
    EXPECT_EQ(Almanac::isoWeek(localDay(2025, 12, 29)), 1);  // Monday
    EXPECT_EQ(Almanac::isoWeek(localDay(2021, 1, 3)), 53);
    EXPECT_EQ(Almanac::isoWeek(localDay(2021, 1, 4)), 1);
    EXPECT_EQ(Almanac::dayOfYear(localDay(2024, 12, 31)), 366);
    EXPECT_EQ(Almanac::dayOfYear(localDay(2025, 3, 1)), 60);
    EXPECT_EQ(Almanac::dayOfYear(localDay(2025, 1, 1, 23)), 1);
}
