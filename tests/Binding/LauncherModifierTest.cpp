#include "DAVev/Binding/LauncherModifier.h"
#include "tests/Support/ChosenLanguage.h"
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
        EXPECT_EQ(modifier.typeName(), QStringLiteral("Alt"));
        EXPECT_EQ(modifier.symbol(), QStringLiteral("Alt"));
    }
}

TEST(LauncherModifier, ChordHintsNameTheAltKeysInEachLanguage)
{
    struct Case {
        const char *language;
        const char *left, *right, *either;
    };
    const Case cases[] = {
        {"en", "Left Alt+B", "Right Alt+T", "Alt+H"},
        {"zh-Hans", "左 Alt+B", "右 Alt+T", "Alt+H"},
        {"zh-Hant", "左 Alt+B", "右 Alt+T", "Alt+H"},
        {"ja", "左Alt+B", "右Alt+T", "Alt+H"},
        {"ko", "왼쪽 Alt+B", "오른쪽 Alt+T", "Alt+H"},
        {"de", "Alt links+B", "Alt rechts+T", "Alt+H"},
        {"es", "Alt izquierdo+B", "Alt derecho+T", "Alt+H"},
        {"fr", "Alt gauche+B", "Alt droit+T", "Alt+H"},
        {"it", "Alt sinistro+B", "Alt destro+T", "Alt+H"},
        {"pt-BR", "Alt esquerdo+B", "Alt direito+T", "Alt+H"},
        {"ru", "Левый Alt+B", "Правый Alt+T", "Alt+H"},
        {"tr", "Sol Alt+B", "Sağ Alt+T", "Alt+H"},
        {"vi", "Alt trái+B", "Alt phải+T", "Alt+H"},
        {"id", "Alt kiri+B", "Alt kanan+T", "Alt+H"},
        {"hi", "बायाँ Alt+B", "दायाँ Alt+T", "Alt+H"},
    };
    for (const Case &c : cases) {
        tavrix::test::ChosenLanguage chosen(QString::fromLatin1(c.language));
        EXPECT_EQ(LauncherModifier::chordHint(LauncherModifier::leftOption, QStringLiteral("B")), QString::fromUtf8(c.left)) << c.language;
        EXPECT_EQ(LauncherModifier::chordHint(LauncherModifier::rightOption, QStringLiteral("T")), QString::fromUtf8(c.right)) << c.language;
        EXPECT_EQ(LauncherModifier::chordHint(std::nullopt, QStringLiteral("H")), QString::fromUtf8(c.either)) << c.language;
        EXPECT_FALSE(LauncherModifier(LauncherModifier::leftOption).defaultName().contains(QStringLiteral("Option"))) << c.language;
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
