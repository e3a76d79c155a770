#include "DAVev/Core/TextBound.h"
#include "tests/Support/QtPrinters.h"

#include <QString>

#include <gtest/gtest.h>

using tavrix::TextBound;
using Excess = TextBound::Excess;

TEST(TextBound, NamesTheFirstBoundATextPasses)
{
    constexpr TextBound bound{10, 4};
    const struct {
        QString text;
        std::optional<Excess> excess;
    } cases[] = {
        {QString(), std::nullopt},
        {QStringLiteral("abcd\nabcd"), std::nullopt},
        {QStringLiteral("ab\r\ncd\ref"), std::nullopt},
        {QStringLiteral("abcd") + QChar::LineSeparator + QStringLiteral("abcd"), std::nullopt},
        {QStringLiteral("abcde"), Excess::line},
        {QStringLiteral("ab\nabcde"), Excess::line},
        {QStringLiteral("a\nb\nc\nd\ne\nf"), Excess::length},
        {QStringLiteral("abcdefghijk"), Excess::length},
    };
    for (const auto &c : cases)
        EXPECT_EQ(bound.excess(c.text), c.excess) << c.text.toStdString();
}

// A paste is measured by the lines it makes with what surrounds it; a long line elsewhere in
// the text does not stop it.
TEST(TextBound, AnInsertionIsMeasuredByTheLinesItMakes)
{
    constexpr TextBound bound{20, 4};
    const struct {
        const char *name;
        QString text;
        qsizetype from;
        qsizetype to;
        QString inserted;
        std::optional<Excess> excess;
    } cases[] = {
        {"into an empty text", {}, 0, 0, QStringLiteral("abcd\nefgh"), std::nullopt},
        {"joining the line before", QStringLiteral("ab"), 2, 2, QStringLiteral("cde"), Excess::line},
        {"joining the line after", QStringLiteral("x\nab\ny"), 2, 2, QStringLiteral("cd\nefg"), Excess::line},
        {"over a selection that shortens the line", QStringLiteral("abcd"), 1, 3, QStringLiteral("XY"), std::nullopt},
        {"beside a long line elsewhere", QStringLiteral("abcdefgh\nab"), 11, 11, QStringLiteral("c"), std::nullopt},
        {"past the length", QString(18, u'\n'), 0, 0, QStringLiteral("abc"), Excess::length},
        {"to the length exactly", QString(18, u'\n'), 0, 1, QStringLiteral("abc"), std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(bound.excessAfter(c.text, c.from, c.to, c.inserted), c.excess) << c.name;
}
