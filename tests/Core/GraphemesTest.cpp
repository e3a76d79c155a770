#include "DAVev/Core/Graphemes.h"
#include "tests/Support/QtPrinters.h"

#include <QString>

#include <gtest/gtest.h>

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
