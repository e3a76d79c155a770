#include "DAVev/Core/CNumber.h"
#include "DAVev/Core/DiagnosticsCenter.h"
#include "DAVev/Core/SystemStatsFormat.h"

#include <gtest/gtest.h>

#include <limits>

namespace tavrix {
namespace {

struct Fixed {
    double value;
    int decimals;
    const char *text;
};

// Exact binary ties go to the even digit, as the C library writes them; values just off a tie
// (1.15 is 1.149999…) follow their exact value.
TEST(CNumber, WritesWhatTheCLibraryWritesTiesIncluded)
{
    const Fixed cases[] = {
        {2.5, 0, "2"},        {3.5, 0, "4"},       {0.5, 0, "0"},        {-2.5, 0, "-2"},       {1.25, 1, "1.2"},
        {1.35, 1, "1.4"},     {1.15, 1, "1.1"},    {48.8125, 3, "48.812"}, {2.0625, 3, "2.062"}, {1.0, 2, "1.00"},
        {-0.0004, 3, "-0.000"}, {123456.0, 0, "123456"}, {0.125, 2, "0.12"}, {1e20, 0, "100000000000000000000"},
    };
    for (const Fixed &c : cases)
        EXPECT_EQ(CNumber::fixed(c.value, c.decimals), QString::fromLatin1(c.text)) << c.value << " to " << c.decimals;
    EXPECT_EQ(CNumber::fixed(std::numeric_limits<double>::infinity(), 1), QStringLiteral("inf"));
}

// Where the product writes a number with a C format, a tie reads as the C library writes it.
TEST(CNumber, TheFormattersThatUseCFormatsRoundTiesToEven)
{
    EXPECT_EQ(SystemStatsFormat::bytesTotal(2560), QStringLiteral("2 KB"));
    EXPECT_EQ(SystemStatsFormat::bytesTotal(3584), QStringLiteral("4 KB"));
    EXPECT_EQ(SystemStatsFormat::rate(2500).first, QStringLiteral("2"));
    EXPECT_EQ(SystemStatsFormat::rate(1'250'000).first, QStringLiteral("1.2"));
    EXPECT_EQ(DiagnosticsCenter::displayScale(1.25), QStringLiteral("1.2"));
    EXPECT_EQ(DiagnosticsCenter::displayScale(1.75), QStringLiteral("1.8"));
}

} // namespace
} // namespace tavrix
