#include "DAVev/Markdown/MDDocStats.h"
#include "DAVev/Markdown/MDLineChannel.h"
#include "tests/Support/QtPrinters.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace tavrix;

namespace tavrix {
void PrintTo(const MDDocStats &stats, std::ostream *out)
{
    *out << '{' << stats.chars << " chars, " << stats.words << " words, " << stats.lines << " lines, " << stats.minutes
         << " minutes}";
}
} // namespace tavrix

TEST(MDDocStats, Counts)
{
    struct Case {
        const char *name;
        QString text;
        MDDocStats stats;
    };
    QStringList latinWords;
    for (int i = 0; i < 201; ++i)
        latinWords << QStringLiteral("w");
    const Case cases[] = {
        {"empty", "", {0, 0, 0, 0}},
        {"one word", "abc", {3, 1, 1, 1}},
        {"a line feed alone", "\n", {1, 0, 2, 0}},
        {"two lines", "a\nb", {3, 2, 2, 1}},
        {"ideographs and a word", "中文 hello", {8, 3, 1, 1}},
        {"ideographs split ASCII runs", "abc中文abc", {8, 4, 1, 1}},
        {"kana and Hangul count as words", "かナ한", {3, 3, 1, 1}},
        {"600 ideographs", QString(600, QChar(0x4E2D)), {600, 600, 1, 2}},
        {"201 Latin words", latinWords.join(u' '), {401, 201, 1, 2}},
        {"an accented letter splits a run and is not counted", "caf\u00E9s", {5, 2, 1, 1}},
        {"an emoji with a skin tone is one character", "\U0001F44D\U0001F3FD", {1, 0, 1, 0}},
        {"a CRLF is one character and one line break", "a\r\nb", {3, 2, 2, 1}},
        {"a CR alone is a character and no line break", "a\rb\r\n\r\n", {5, 2, 3, 1}},
        {"a letter and its combining accent are one character", "e\u0301a", {2, 2, 1, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MDDocStats::compute(c.text), c.stats);
    }
}

TEST(MDLineChannel, ARequestRaisesTheGenerationAndADirectAssignmentDoesNot)
{
    MDLineChannel channel(-1);
    QList<double> announced;
    QObject::connect(&channel, &MDLineChannel::lineChanged, [&](double line) { announced << line; });
    channel.emitLine(4.5);
    channel.emitLine(4.5);
    EXPECT_EQ(channel.line(), 4.5);
    EXPECT_EQ(channel.generation(), 2);
    channel.setLine(7.25);
    channel.setLine(7.25);
    EXPECT_EQ(channel.line(), 7.25);
    EXPECT_EQ(channel.generation(), 2);
    EXPECT_EQ(announced, (QList<double>{4.5, 4.5, 7.25, 7.25})) << "equal values are announced too";
}
