#include "DAVev/Core/IcuRegex.h"
#include "tests/Support/QtPrinters.h"

#include <gtest/gtest.h>

using tavrix::IcuRegex;

TEST(IcuRegex, ClassesAreUnicodeAndPositionsCountUtf16Units)
{
    const IcuRegex pattern(QStringLiteral("(\\d+)\\s(x)?"));
    const QString text = QStringLiteral("\U0001F600\u0663\u0664\u3000 12 x");
    const QList<IcuRegex::Match> matches = pattern.allMatches(text);
    ASSERT_EQ(matches.size(), 2);
    EXPECT_EQ(matches.at(0).groups.at(1).start, 2) << "after the two units of the emoji";
    EXPECT_EQ(matches.at(0).captured(text, 1), QStringLiteral("\u0663\u0664"));
    EXPECT_EQ(matches.at(0).groups.at(2).start, -1) << "a group that took no part";
    EXPECT_EQ(matches.at(0).captured(text, 2), QString());
    EXPECT_EQ(matches.at(1).captured(text, 0), QStringLiteral("12 x"));
    EXPECT_EQ(pattern.firstMatch(text)->captured(text, 1), QStringLiteral("\u0663\u0664"));
    EXPECT_FALSE(pattern.firstMatch(QStringLiteral("none")).has_value());
}

TEST(IcuRegex, APatternThatDoesNotCompileMatchesNothing)
{
    const IcuRegex broken(QStringLiteral("(unclosed"));
    EXPECT_TRUE(broken.allMatches(QStringLiteral("(unclosed")).isEmpty());
}
