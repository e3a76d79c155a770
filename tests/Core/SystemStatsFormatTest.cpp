#include "DAVev/Core/SystemStatsFormat.h"
#include "tests/Support/ChosenLanguage.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

namespace tavrix {
namespace {

// A session whose numbers use a decimal comma, as far as this machine has such a locale.
class CommaDecimals {
public:
    CommaDecimals() : m_previous(std::setlocale(LC_NUMERIC, nullptr))
    {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        for (const char *name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"})
            if (std::setlocale(LC_NUMERIC, name))
                break;
    }
    ~CommaDecimals()
    {
        QLocale::setDefault(QLocale::c());
        std::setlocale(LC_NUMERIC, m_previous.c_str());
    }

private:
    std::string m_previous;
};

void expectNumbers()
{
    const std::pair<std::uint64_t, const char *> totals[] = {
        {0, "0 KB"},          {1536, "2 KB"},          {1'048'575, "1024 KB"},       {1'048'576, "1 MB"},
        {1'073'741'823, "1024 MB"}, {3'221'225'472, "3.00 GB"}, {5'368'709'120, "5.00 GB"},
    };
    for (const auto &[bytes, text] : totals)
        EXPECT_EQ(SystemStatsFormat::bytesTotal(bytes), QString::fromLatin1(text)) << bytes;

    const std::tuple<double, const char *, const char *> rates[] = {
        {999, "999", "B/s"},        {1000, "1", "KB/s"},  {999'999, "1000", "KB/s"}, {1'000'000, "1.0", "MB/s"},
        {12'345'678, "12.3", "MB/s"}, {-5, "0", "B/s"},   {NAN, "0", "B/s"},
    };
    for (const auto &[value, number, unit] : rates)
        EXPECT_EQ(SystemStatsFormat::rate(value), std::make_pair(QString::fromLatin1(number), QString::fromLatin1(unit))) << value;

    EXPECT_EQ(SystemStatsFormat::gb(8'589'934'592, 0), QStringLiteral("8"));
    EXPECT_EQ(SystemStatsFormat::gb(8'589'934'592, 2), QStringLiteral("8.00"));
    EXPECT_EQ(SystemStatsFormat::gb(1'610'612'736, 1), QStringLiteral("1.5"));
}

TEST(SystemStatsFormatTest, BytesRatesAndGigabytes)
{
    expectNumbers();
}

TEST(SystemStatsFormatTest, NumbersKeepTheDecimalPointUnderACommaLocale)
{
    CommaDecimals comma;
    expectNumbers();
}

TEST(SystemStatsFormatTest, UptimeAndDurationTexts)
{
    test::ChosenLanguage english(QStringLiteral("en"));
    const std::pair<double, const char *> uptimes[] = {
        {0, "0m"}, {59, "0m"}, {3599.9, "59m"}, {3600, "1h 0m"}, {7260, "2h 1m"}, {90'061, "1d 1h"}, {-3, "0m"},
    };
    for (const auto &[seconds, text] : uptimes)
        EXPECT_EQ(SystemStatsFormat::uptime(seconds), QString::fromLatin1(text)) << seconds;
    const std::pair<int, const char *> durations[] = {{0, "0m"}, {59, "59m"}, {60, "1h 0m"}, {135, "2h 15m"}};
    for (const auto &[minutes, text] : durations)
        EXPECT_EQ(SystemStatsFormat::duration(minutes), QString::fromLatin1(text)) << minutes;
}

TEST(SystemStatsFormatTest, DurationsInChinese)
{
    test::ChosenLanguage chinese(QStringLiteral("zh-Hans"));
    EXPECT_EQ(SystemStatsFormat::uptime(90'061), QStringLiteral("1天 1小时"));
    EXPECT_EQ(SystemStatsFormat::duration(60), QStringLiteral("1小时 0分钟"));
}

} // namespace
} // namespace tavrix
