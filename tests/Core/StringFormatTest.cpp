#include "DAVev/Core/StringFormat.h"
#include "tests/Support/QtPrinters.h"

#include <gtest/gtest.h>

using tavrix::StringFormat;

namespace {

QString fmt(const char *pattern, std::vector<StringFormat::Argument> arguments, const QLocale &locale = QLocale::c())
{
    return StringFormat::format(QString::fromUtf8(pattern), arguments, locale);
}

} // namespace

TEST(StringFormat, Specifiers)
{
    using A = StringFormat::Argument;
    struct Case {
        const char *pattern;
        std::vector<A> arguments;
        const char *expected;
    };
    const Case cases[] = {
        {"%@ saved", {A(QStringLiteral("a.png"))}, "a.png saved"},
        {"%d of %d", {A(std::int64_t(3)), A(std::int64_t(10))}, "3 of 10"},
        {"%lld bytes", {A(std::int64_t(-12345678901))}, "-12345678901 bytes"},
        {"%llu", {A(std::uint64_t(18446744073709551615ull))}, "18446744073709551615"},
        {"%.1f%%", {A(42.25)}, "42.2%"},
        {"%.2f", {A(2.0)}, "2.00"},
        {"%f", {A(1.5)}, "1.500000"},
        {"%2$@ before %1$@", {A(QStringLiteral("one")), A(QStringLiteral("two"))}, "two before one"},
        {"%1$d and %1$d", {A(std::int64_t(7))}, "7 and 7"},
        {"%5d|%-5d|%05d", {A(std::int64_t(42)), A(std::int64_t(42)), A(std::int64_t(-42))}, "   42|42   |-0042"},
        {"%+d", {A(std::int64_t(5))}, "+5"},
        {"%x %X", {A(std::int64_t(255)), A(std::int64_t(255))}, "ff FF"},
        {"%s", {A(QStringLiteral("plain"))}, "plain"},
        {"%c", {A(std::int64_t(0x4E2D))}, "中"},
        {"x%c", {A(std::int64_t(0xFEFF))}, "x\uFEFF"},
        // A translator's mistakes never read what is not there.
        {"%@ and %@", {A(QStringLiteral("only"))}, "only and %@"},
        {"%3$@", {A(QStringLiteral("x"))}, "%3$@"},
        {"%d", {A(QStringLiteral("text"))}, "text"},
        {"%@", {A(std::int64_t(12))}, "12"},
        {"%d", {A(2.5)}, "2.5"},
        {"%.0f %.0f %.3e %G", {A(0.5), A(1.5), A(-1234.5), A(0.00001)}, "0 2 -1.234e+03 1E-05"},
        {"100%", {A(std::int64_t(1))}, "100%"},
        {"%y %d", {A(std::int64_t(1))}, "%y 1"},
        {"%n", {A(std::int64_t(1))}, "%n"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(fmt(c.pattern, c.arguments), QString::fromUtf8(c.expected)) << c.pattern;
}

TEST(StringFormat, NumbersUseTheGivenLocaleWithoutGrouping)
{
    const QLocale german(QLocale::German, QLocale::Germany);
    EXPECT_EQ(fmt("%.1f", {1234.5}, german), "1234,5");
    EXPECT_EQ(fmt("%d", {std::int64_t(1234567)}, german), "1234567");
}

TEST(StringFormat, ArgumentConversion)
{
    EXPECT_TRUE(std::holds_alternative<std::int64_t>(StringFormat::argument(3)));
    EXPECT_TRUE(std::holds_alternative<std::uint64_t>(StringFormat::argument(3u)));
    EXPECT_TRUE(std::holds_alternative<double>(StringFormat::argument(1.5f)));
    EXPECT_TRUE(std::holds_alternative<QString>(StringFormat::argument("text")));
    EXPECT_TRUE(std::holds_alternative<QString>(StringFormat::argument(QStringLiteral("text"))));
}
