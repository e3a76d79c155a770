#include "DAVev/Core/Graphemes.h"
#include "tests/Support/QtPrinters.h"

#include <QString>

#include <gtest/gtest.h>

#include <random>

using tavrix::Graphemes;

TEST(Graphemes, CountsWhatSplitFinds)
{
    const struct {
        QString text;
        qsizetype clusters;
    } cases[] = {
        {QString(), 0},
        {QStringLiteral("abc"), 3},
        {QStringLiteral("e\u0301a"), 2},
        {QStringLiteral("a\r\nb"), 3},
        {QString::fromUtf8("\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB x"), 3},
        {QStringLiteral("中文"), 2},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(Graphemes::count(c.text), c.clusters) << c.text.toStdString();
        EXPECT_EQ(Graphemes::split(c.text).size(), c.clusters) << c.text.toStdString();
    }
}

// The count takes characters of no cluster rule (ASCII, most letters, ideographs) as one cluster
// each; wherever others mix in (marks, joiners, jamo, conjuncts, emoji, flags), it finds what a
// walk of the whole text finds.
TEST(Graphemes, CountsMixedTextAsAWalkOfTheWholeTextDoes)
{
    const QStringList pieces{QStringLiteral("a"),      QStringLiteral(" "),      QStringLiteral("\r"),
                             QStringLiteral("\n"),     QStringLiteral("\u0301"), QStringLiteral("\u0600"),
                             QStringLiteral("\u200D"), QStringLiteral("é"),      QStringLiteral("中"),
                             QStringLiteral("\u1100"), QStringLiteral("\u1161"), QString::fromUtf8("\xF0\x9F\x87\xA9"),
                             QString::fromUtf8("\xF0\x9F\x91\xA9"), QStringLiteral("\uAC00"), QStringLiteral("\u11A8"),
                             QStringLiteral("\u0915"), QStringLiteral("\u094D"), QStringLiteral("\u2764"),
                             QStringLiteral("\uFE0F"), QStringLiteral("\u0E33"), QStringLiteral("ж")};
    std::mt19937 random(7);
    for (int round = 0; round < 2000; ++round) {
        QString text;
        const int length = int(random() % 12);
        for (int i = 0; i < length; ++i)
            text += pieces.at(qsizetype(random() % pieces.size()));
        ASSERT_EQ(Graphemes::count(text), Graphemes::split(text).size()) << text.toStdString();
    }
}
