#include "DAVev/DevTools/Engine/DevTime.h"
#include "tests/DevTools/QtPrinting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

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
