#include "DAVev/DevTools/Engine/DevTime.h"
#include "tests/DevTools/QtPrinting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

using tavrix::DevTime;

namespace {
QTimeZone zoneNamed(const char *id)
{
    return QTimeZone(QByteArray(id));
}
QDateTime utc(int year, int month, int day)
{
    return QDateTime(QDate(year, month, day), QTime(12, 0), QTimeZone::utc());
}
} // namespace

TEST(DevTime, ZoneTableAndClamping)
{
    ASSERT_EQ(DevTime::zones().size(), 9u);
    EXPECT_STREQ(DevTime::zones()[3].city, "Kolkata");
    EXPECT_STREQ(DevTime::zones()[8].id, "America/Los_Angeles");
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(DevTime::zone(i).id(), QByteArray(DevTime::zones()[static_cast<std::size_t>(i)].id));
    EXPECT_EQ(DevTime::zone(-1).id(), QByteArray("Asia/Shanghai"));
    EXPECT_EQ(DevTime::zone(9).id(), QByteArray("America/Los_Angeles"));
    EXPECT_EQ(DevTime::zone(100).id(), QByteArray("America/Los_Angeles"));
}

TEST(DevTime, OffsetLabels)
{
    const QDateTime winter = utc(2024, 1, 15);
    const QDateTime summer = utc(2024, 7, 15);
    EXPECT_EQ(DevTime::offsetLabel(DevTime::zone(1), winter), QStringLiteral("GMT+0"));
    EXPECT_EQ(DevTime::offsetLabel(DevTime::zone(0), winter), QStringLiteral("GMT+8"));
    EXPECT_EQ(DevTime::offsetLabel(DevTime::zone(3), winter), QStringLiteral("GMT+5:30"));
    EXPECT_EQ(DevTime::offsetLabel(DevTime::zone(5), winter), QStringLiteral("GMT+0"));
    EXPECT_EQ(DevTime::offsetLabel(DevTime::zone(5), summer), QStringLiteral("GMT+1"));
    EXPECT_EQ(DevTime::offsetLabel(DevTime::zone(8), winter), QStringLiteral("GMT-8"));
    EXPECT_EQ(DevTime::offsetLabel(DevTime::zone(8), summer), QStringLiteral("GMT-7"));
    EXPECT_EQ(DevTime::offsetLabel(zoneNamed("America/St_Johns"), winter), QStringLiteral("GMT-3:30"));
    EXPECT_EQ(DevTime::offsetLabel(zoneNamed("Asia/Kathmandu"), winter), QStringLiteral("GMT+5:45"));
    // Seconds below a whole minute are not shown.
    EXPECT_EQ(DevTime::offsetLabel(QTimeZone(3600 + 59), winter), QStringLiteral("GMT+1"));
    const QString now = DevTime::offsetLabel(DevTime::zone(5));
    EXPECT_TRUE(now == QStringLiteral("GMT+0") || now == QStringLiteral("GMT+1")) << now.toStdString();
}

TEST(DevTime, FormatsInTheZone)
{
    const QTimeZone shanghai = DevTime::zone(0);
    EXPECT_EQ(DevTime::format(0, false, shanghai), QStringLiteral("1970-01-01 08:00:00"));
    EXPECT_EQ(DevTime::format(1500, true, shanghai), QStringLiteral("1970-01-01 08:00:01"));
    EXPECT_EQ(DevTime::format(1700000000, false, shanghai), QStringLiteral("2023-11-15 06:13:20"));
    EXPECT_EQ(DevTime::format(1704164640, false, DevTime::zone(1)), QStringLiteral("2024-01-02 03:04:00"));
    EXPECT_EQ(DevTime::format(-1, false, DevTime::zone(1)), QStringLiteral("1969-12-31 23:59:59"));
    EXPECT_EQ(DevTime::format(1720000000, false, DevTime::zone(7)), QStringLiteral("2024-07-03 05:46:40"));
    EXPECT_EQ(DevTime::iso(1704164645, false, shanghai), QStringLiteral("2024-01-02T11:04:05+08:00"));
    EXPECT_EQ(DevTime::iso(1704164645000, true, DevTime::zone(1)), QStringLiteral("2024-01-02T03:04:05Z"));
    EXPECT_EQ(DevTime::iso(1720000000, false, DevTime::zone(8)), QStringLiteral("2024-07-03T02:46:40-07:00"));
    EXPECT_EQ(DevTime::iso(0, false, DevTime::zone(3)), QStringLiteral("1970-01-01T05:30:00+05:30"));
}

TEST(DevTime, NumbersOutsideTheCalendarAreSafe)
{
    for (const double value : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                               -std::numeric_limits<double>::infinity(), 1e308}) {
        EXPECT_EQ(DevTime::format(value, false, DevTime::zone(0)), QString());
        EXPECT_EQ(DevTime::iso(value, false, DevTime::zone(0)), QString());
    }
    EXPECT_FALSE(DevTime::format(1e300, true, DevTime::zone(0)).isEmpty());
}

TEST(DevTime, ParsesTheAcceptedPatterns)
{
    struct Case {
        const char *text;
        int zone;
        bool millis;
        std::optional<double> expected;
    };
    const Case cases[] = {
        {"2024-01-02 03:04", 1, false, 1704164640},
        {"2024-01-02 03:04", 1, true, 1704164640000},
        {"2023-11-15 06:13:20", 0, false, 1700000000},
        {"  2023-11-15T06:13:20\n", 0, false, 1700000000},
        {"2024/01/02 03:04:05", 1, false, 1704164645},
        {"2024-01-02", 0, false, 1704124800},
        {"1970-01-01 08:00:00", 0, true, 0},
        // New York: standard time in winter, daylight-saving time in summer.
        {"2024-01-15 12:00:00", 7, false, 1705338000},
        {"2024-07-15 12:00:00", 7, false, 1721059200},
        {"02.01.2024", 1, false, std::nullopt},
        {"2024-01-02 03:04:05 extra", 1, false, std::nullopt},
        {"2024-13-02", 1, false, std::nullopt},
        {"2024/01/02 03:04", 1, false, std::nullopt},
        {"", 1, false, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DevTime::parse(QString::fromLatin1(c.text), c.millis, DevTime::zone(c.zone)), c.expected) << c.text;
}

TEST(DevTime, FormatAndParseRoundTripInEveryZone)
{
    for (int i = 0; i < 9; ++i) {
        const QTimeZone zone = DevTime::zone(i);
        for (const double moment : {0.0, 1700000000.0, 1711846800.0, 1730000000.0}) {
            const QString text = DevTime::format(moment, false, zone);
            EXPECT_EQ(DevTime::parse(text, false, zone), moment) << i << " " << text.toStdString();
        }
    }
}

TEST(DevTime, ReadsOnlyFiniteTimestampsInTheirWrittenForm)
{
    struct Case {
        const char *text;
        std::optional<double> value;
    };
    const Case cases[] = {
        {"1700000000", 1700000000.0}, {"+1700000000", 1700000000.0}, {"-1500", -1500.0}, {"1e3", 1000.0},
        {"1700000000.5", 1700000000.5}, {".5", 0.5}, {"5.", 5.0}, {"1E-2", 0.01},
        {" 1700000000", std::nullopt}, {"1700000000 ", std::nullopt}, {"0x10", std::nullopt}, {"nan", std::nullopt},
        {"inf", std::nullopt}, {"-inf", std::nullopt}, {"1e400", std::nullopt}, {"", std::nullopt}, {"+", std::nullopt},
        {"1,5", std::nullopt}, {"١٢", std::nullopt}, {"1e", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DevTime::readTimestamp(QString::fromUtf8(c.text)), c.value) << c.text;
}

TEST(DevTime, SpeaksOnlyForTheYearsOneToNineThousandNineHundredNinetyNine)
{
    const QTimeZone utcZone = DevTime::zone(1);
    const QTimeZone shanghai = DevTime::zone(0);
    EXPECT_TRUE(DevTime::inRange(253402300799, false, utcZone));
    EXPECT_EQ(DevTime::format(253402300799, false, utcZone), QStringLiteral("9999-12-31 23:59:59"));
    EXPECT_FALSE(DevTime::inRange(253402300800, false, utcZone));
    EXPECT_TRUE(DevTime::inRange(-62135769600, false, utcZone));
    EXPECT_EQ(DevTime::format(-62135769600, false, utcZone), QStringLiteral("0001-01-01 00:00:00"));
    EXPECT_FALSE(DevTime::inRange(-62135769601, false, utcZone));
    EXPECT_FALSE(DevTime::inRange(253402300799, false, shanghai)) << "already year 10000 in Shanghai";
    EXPECT_TRUE(DevTime::inRange(253402300799000, true, utcZone));
    for (const double far : {1e300, -1e300, 1e17, std::numeric_limits<double>::infinity(), std::nan("")})
        EXPECT_FALSE(DevTime::inRange(far, false, utcZone)) << far;
}

TEST(DevTime, ConvertsUnitsOnlyIntoSigned64Bits)
{
    struct Case {
        double value;
        bool toMillis;
        std::optional<qint64> result;
    };
    const Case cases[] = {
        {1700000000, true, 1700000000000}, {1700000000000, false, 1700000000}, {1700000000999, false, 1700000000},
        {-1500, false, -2}, {1700000000.5, true, 1700000000500}, {1e16, true, std::nullopt}, {1e300, true, std::nullopt},
        {-1e300, false, std::nullopt}, {9.2e15, true, 9200000000000000000}, {9.3e15, true, std::nullopt}, {9.2e15, false, 9200000000000},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DevTime::convertUnit(c.value, c.toMillis), c.result) << c.value;
    EXPECT_EQ(DevTime::wholeNumber(-9223372036854775808.0), std::numeric_limits<qint64>::min());
    EXPECT_EQ(DevTime::wholeNumber(9223372036854775808.0), std::nullopt);
    EXPECT_EQ(DevTime::wholeNumber(std::nan("")), std::nullopt);
}
