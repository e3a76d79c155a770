#include "DAVev/Calendar/HolidayProvider.h"
#include "DAVev/Calendar/Holidays.h"
#include "Platform/Files/AtomicFile.h"
#include "tests/Calendar/CalendarTestSupport.h"
#include "tests/Support/TestHome.h"

#include <gtest/gtest.h>

#include <map>

using tavrix::HolidayKind;
using tavrix::HolidayProvider;
using tavrix::Holidays;
using tavrix::platform::AtomicFile;
using tavrix::test::localDay;

namespace {

QString writeResource(const QByteArray &contents)
{
    const QString path = tavrix::test::TestHome::path() + QStringLiteral("/resource.json");
    EXPECT_EQ(AtomicFile::write(path, contents), std::nullopt);
    return path;
}

// The federal holidays of 5 U.S.C. 6103(a) computed from their rules, with the day each is kept
// on when it falls on a weekend (6103(b)): the source the bundled US table is held against.
struct FederalHoliday {
    const char *name;
    int month;
    int day;     // a fixed date, or 0 for the `nth` `weekday` of the month
    int weekday; // 1 Monday … 7 Sunday
    int nth;     // -1: the last one
};

constexpr FederalHoliday federalHolidays[] = {
    {"New Year's Day", 1, 1, 0, 0},
    {"Martin Luther King Jr. Day", 1, 0, Qt::Monday, 3},
    {"Washington's Birthday", 2, 0, Qt::Monday, 3},
    {"Memorial Day", 5, 0, Qt::Monday, -1},
    {"Juneteenth", 6, 19, 0, 0},
    {"Independence Day", 7, 4, 0, 0},
    {"Labor Day", 9, 0, Qt::Monday, 1},
    {"Columbus Day", 10, 0, Qt::Monday, 2},
    {"Veterans Day", 11, 11, 0, 0},
    {"Thanksgiving Day", 11, 0, Qt::Thursday, 4},
    {"Christmas Day", 12, 25, 0, 0},
};

QDate dateIn(int year, const FederalHoliday &holiday)
{
    if (holiday.day > 0)
        return QDate(year, holiday.month, holiday.day);
    if (holiday.nth < 0) {
        const QDate last = QDate(year, holiday.month, 1).addMonths(1).addDays(-1);
        return last.addDays(-((last.dayOfWeek() - holiday.weekday + 7) % 7));
    }
    const QDate first(year, holiday.month, 1);
    return first.addDays((holiday.weekday - first.dayOfWeek() + 7) % 7 + 7 * (holiday.nth - 1));
}

std::map<QDate, QString> federalDaysOff(int firstYear, int lastYear)
{
    std::map<QDate, QString> days;
    for (int year = firstYear; year <= lastYear; ++year) {
        for (const FederalHoliday &holiday : federalHolidays) {
            const QDate date = dateIn(year, holiday);
            const QString name = QString::fromUtf8(holiday.name);
            days.emplace(date, name);
            if (date.dayOfWeek() == Qt::Saturday)
                days.emplace(date.addDays(-1), name + QStringLiteral(" (observed)"));
            else if (date.dayOfWeek() == Qt::Sunday)
                days.emplace(date.addDays(1), name + QStringLiteral(" (observed)"));
        }
    }
    return days;
}

} // namespace

TEST(Holidays, BundledMainlandRestAndWorkDays)
{
    EXPECT_EQ(Holidays::kind(localDay(2025, 10, 1)), HolidayKind::rest);
    EXPECT_EQ(Holidays::kind(localDay(2025, 10, 8, 23)), HolidayKind::rest);
    EXPECT_EQ(Holidays::kind(localDay(2025, 9, 28)), HolidayKind::work);
    EXPECT_EQ(Holidays::kind(localDay(2025, 10, 9)), std::nullopt);
    EXPECT_EQ(Holidays::kind(localDay(2024, 2, 18)), HolidayKind::work);
    EXPECT_EQ(Holidays::kind(localDay(2023, 1, 1)), HolidayKind::rest);
}

TEST(Holidays, UnknownValuesAreIgnoredDayByDay)
{
    const Holidays table(writeResource(R"({"2025-10-01": "off", "2025-09-28": "work", "2025-10-02": "half"})"));
    EXPECT_EQ(table.kindOf(localDay(2025, 10, 1)), HolidayKind::rest);
    EXPECT_EQ(table.kindOf(localDay(2025, 9, 28)), HolidayKind::work);
    EXPECT_EQ(table.kindOf(localDay(2025, 10, 2)), std::nullopt);
}

TEST(Holidays, AMissingOrMalformedFileGivesNoDays)
{
    const QByteArray bad[] = {R"({"2025-10-01": "off", "2025-10-02": 1})", "[]", "{", ""};
    for (const QByteArray &contents : bad)
        EXPECT_TRUE(Holidays(writeResource(contents)).isEmpty()) << contents.toStdString();
    const Holidays absent(tavrix::test::TestHome::path() + QStringLiteral("/none.json"));
    EXPECT_TRUE(absent.isEmpty());
    EXPECT_EQ(absent.kindOf(localDay(2025, 10, 1)), std::nullopt);
}

TEST(HolidayProvider, SectionsByUpperCaseRegion)
{
    const HolidayProvider provider(writeResource(R"({
        "GB": {"2025-12-25": ["Christmas Day", "bank", "extra"], "2025-12-26": ["Boxing Day"]},
        "US": {}
    })"));
    EXPECT_TRUE(provider.hasSection("gb"));
    EXPECT_TRUE(provider.hasSection("US"));
    EXPECT_FALSE(provider.hasSection("FR"));
    EXPECT_EQ(provider.holidayOf("gb", localDay(2025, 12, 25)), (HolidayProvider::Entry{"Christmas Day", "bank"}));
    EXPECT_EQ(provider.holidayOf("GB", localDay(2025, 12, 26)), std::nullopt); // one text only
    EXPECT_EQ(provider.holidayOf("GB", localDay(2025, 12, 27)), std::nullopt);
    EXPECT_EQ(provider.holidayOf("FR", localDay(2025, 12, 25)), std::nullopt);
}

TEST(HolidayProvider, AnyMemberOfTheWrongTypeFailsTheWholeFile)
{
    const QByteArray bad[] = {
        R"({"GB": {"2025-12-25": ["Christmas Day", "bank"]}, "US": {"2025-07-04": ["Independence Day", 1]}})",
        R"({"GB": {"2025-12-25": "Christmas Day"}})",
        R"({"GB": []})",
        "[]",
    };
    for (const QByteArray &contents : bad)
        EXPECT_FALSE(HolidayProvider(writeResource(contents)).hasSection("GB")) << contents.toStdString();
}

TEST(HolidayProvider, BundledRegions)
{
    for (const char *region : {"US", "GB", "DE", "FR"})
        EXPECT_TRUE(HolidayProvider::hasData(region)) << region;
    EXPECT_FALSE(HolidayProvider::hasData("CN"));
    EXPECT_EQ(HolidayProvider::holiday("de", localDay(2026, 10, 3))->name, QStringLiteral("Tag der Deutschen Einheit"));
    EXPECT_EQ(HolidayProvider::holiday("US", localDay(2025, 11, 27))->type, QStringLiteral("federal"));
}

TEST(HolidayProvider, TheUSTableIsTheFederalHolidaysWithTheirObservedDaysFrom2024To2030)
{
    const QDate first(2024, 1, 1);
    const QDate last(2030, 12, 31);
    // A year either side: holidays of 2031 may be kept in 2030, and the table ends where it says.
    const std::map<QDate, QString> expected = federalDaysOff(first.year() - 1, last.year() + 1);
    int found = 0;
    for (QDate day = first.addYears(-1); day <= last.addYears(1); day = day.addDays(1)) {
        const auto rule = expected.find(day);
        const auto entry = HolidayProvider::holiday("US", localDay(day.year(), day.month(), day.day()));
        if (rule == expected.end() || day < first || day > last) {
            EXPECT_EQ(entry, std::nullopt) << day.toString(Qt::ISODate).toStdString();
            continue;
        }
        EXPECT_EQ(entry, (HolidayProvider::Entry{rule->second, "federal"})) << day.toString(Qt::ISODate).toStdString();
        ++found;
    }
    EXPECT_EQ(found, 7 * 11 + 7); // seven of the holidays fall on a weekend
    // New Year's Day 2028 is a Saturday: the day off is in the year before.
    EXPECT_EQ(HolidayProvider::holiday("US", localDay(2027, 12, 31)),
              (HolidayProvider::Entry{"New Year's Day (observed)", "federal"}));
}
