#include "DAVev/Calendar/HolidayProvider.h"
#include "DAVev/Calendar/Holidays.h"
#include "Platform/Files/AtomicFile.h"
#include "tests/Calendar/CalendarTestSupport.h"
#include "tests/Support/TestHome.h"

#include <gtest/gtest.h>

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
