#include "DAVev/Binding/LauncherModifier.h"
#include "tests/Support/QtPrinters.h"
#include "tests/Support/TestHome.h"

#include <gtest/gtest.h>

using tavrix::LauncherModifier;

TEST(LauncherModifier, TwoLayersLeftFirst)
{
    const QList<LauncherModifier> expected{LauncherModifier::leftOption, LauncherModifier::rightOption};
    EXPECT_EQ(LauncherModifier::allCases(), expected);
}

TEST(LauncherModifier, LayerConstants)
{
    const LauncherModifier left = LauncherModifier::leftOption;
    const LauncherModifier right = LauncherModifier::rightOption;
    EXPECT_EQ(left.rawValue(), QStringLiteral("leftOption"));
    EXPECT_EQ(right.rawValue(), QStringLiteral("rightOption"));
    EXPECT_EQ(right.id(), right.rawValue());
    EXPECT_EQ(left.keyCode(), 58u);
    EXPECT_EQ(right.keyCode(), 61u);
    EXPECT_EQ(left.deviceFlag(), 0x20u);
    EXPECT_EQ(right.deviceFlag(), 0x40u);
    EXPECT_TRUE(left.isPrimary());
    EXPECT_FALSE(right.isPrimary());
    for (const LauncherModifier modifier : LauncherModifier::allCases()) {
        EXPECT_EQ(modifier.typeName(), QStringLiteral("Option"));
        EXPECT_EQ(modifier.symbol(), QStringLiteral("⌥"));
    }
}

TEST(LauncherModifier, FromRawValueAcceptsExactlyTheTwoNames)
{
    const std::pair<const char *, std::optional<LauncherModifier>> cases[] = {
        {"leftOption", LauncherModifier::leftOption},
        {"rightOption", LauncherModifier::rightOption},
        {"LeftOption", std::nullopt},
        {"leftoption", std::nullopt},
        {" leftOption", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(LauncherModifier::fromRawValue(QString::fromUtf8(text)), expected) << text;
}

TEST(LauncherModifier, EachLayerHasItsFileInTheDataFolder)
{
    const QString folder = tavrix::test::TestHome::dataFolder();
    EXPECT_EQ(LauncherModifier(LauncherModifier::leftOption).bindingsFile(), folder + "/bindings.json");
    EXPECT_EQ(LauncherModifier(LauncherModifier::rightOption).bindingsFile(), folder + "/bindings-rightOption.json");
}
