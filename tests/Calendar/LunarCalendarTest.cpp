#include "DAVev/Calendar/LunarCalendar.h"
#include "tests/Calendar/CalendarTestSupport.h"
#include "tests/Support/TestPaths.h"

#include <QFile>
#include <gtest/gtest.h>

#include <string>
#include <vector>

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
        // New moons within minutes of midnight in Beijing: 23:56 on 6 February 2027 and
        // 00:02 on 8 November 2018.
        {{2027, 2, 6}, {1, 1, false}, "正月"},     {{2027, 2, 5}, {12, 29, false}, "廿九"},
        {{2018, 11, 8}, {10, 1, false}, "十月"},   {{2018, 11, 7}, {9, 30, false}, "三十"},
        {{1987, 7, 26}, {6, 1, true}, "闰六月"},   {{1987, 8, 24}, {7, 1, false}, "七月"},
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
        {{2027, 2, 5}, "丙午年", "马"},  // the eve of a new moon at 23:56
        {{2027, 2, 6}, "丁未年", "羊"},
    };
    for (const Case &c : cases) {
        const QDateTime date = localDay(c.date.year(), c.date.month(), c.date.day(), 12);
        EXPECT_EQ(LunarCalendar::ganzhiYear(date), QString::fromUtf8(c.year)) << c.date.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(LunarCalendar::zodiacSign(date), QString::fromUtf8(c.animal)) << c.date.toString(Qt::ISODate).toStdString();
    }
}

namespace {

// One lunar year of the bundled table: the day of 正月初一, the leap month (0 for none) and
// the month lengths in order, '1' for 30 days and '0' for 29.
struct TableYear {
    int year;
    QDate newYear;
    int leapMonth;
    QString lengths;
};

std::vector<TableYear> lunarTable()
{
    QFile file(tavrix::test::testsDir() + "/Calendar/data/lunar-months.txt");
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    std::vector<TableYear> years;
    while (!file.atEnd()) {
        const QString line = QString::fromLatin1(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const QStringList fields = line.split(u' ', Qt::SkipEmptyParts);
        const int year = fields.value(0).toInt();
        years.push_back({year, QDate::fromString(QStringLiteral("%1-%2").arg(year).arg(fields.value(1)), Qt::ISODate),
                         fields.value(2).toInt(), fields.value(3)});
    }
    return years;
}

QString cycleYearName(int lunarYear)
{
    const int n = ((lunarYear - 4) % 60 + 60) % 60;
    return QString(QStringView(u"甲乙丙丁戊己庚辛壬癸").at(n % 10)) + QStringView(u"子丑寅卯辰巳午未申酉戌亥").at(n % 12)
           + QStringLiteral("年");
}

std::string describe(const QDate &date, const LunarDay &lunar)
{
    return date.toString(Qt::ISODate).toStdString() + " gave " + std::to_string(lunar.month) + "/"
           + std::to_string(lunar.day) + (lunar.isLeapMonth ? " leap" : "") + "\n";
}

} // namespace

// Every month of 1901-2099 begins and ends on the days of the bundled table, and the cycle
// year turns on each 正月初一.
TEST(LunarCalendar, EveryMonthFrom1901To2099MatchesTheBundledTable)
{
    const std::vector<TableYear> years = lunarTable();
    ASSERT_EQ(years.size(), 199u);
    std::string wrong;
    for (const TableYear &year : years) {
        QDate start = year.newYear;
        int month = 1;
        bool leap = false;
        for (const QChar bit : year.lengths) {
            const int length = bit == u'1' ? 30 : 29;
            const QDate last = start.addDays(length - 1);
            const LunarDay first = LunarCalendar::lunar(localDay(start.year(), start.month(), start.day(), 12));
            const LunarDay end = LunarCalendar::lunar(localDay(last.year(), last.month(), last.day(), 12));
            if (first != LunarDay{month, 1, leap})
                wrong += describe(start, first);
            if (end != LunarDay{month, length, leap})
                wrong += describe(last, end);
            start = last.addDays(1);
            leap = month == year.leapMonth && !leap;
            month += leap ? 0 : 1;
        }
        const QDate eve = year.newYear.addDays(-1);
        EXPECT_EQ(LunarCalendar::ganzhiYear(localDay(year.newYear.year(), year.newYear.month(), year.newYear.day(), 12)),
                  cycleYearName(year.year));
        EXPECT_EQ(LunarCalendar::ganzhiYear(localDay(eve.year(), eve.month(), eve.day(), 12)), cycleYearName(year.year - 1));
    }
    EXPECT_TRUE(wrong.empty()) << wrong;
}
