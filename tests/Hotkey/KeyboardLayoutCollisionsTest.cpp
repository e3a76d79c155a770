#include "DAVev/Hotkey/KeyboardLayoutCollisions.h"
#include "DAVev/Hotkey/TokenKeyNames.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>

namespace tavrix {
namespace {

using platform::AltKey;
using platform::KeymapSnapshot;

QString sortedTokens(const QSet<QString> &set)
{
    QStringList list(set.begin(), set.end());
    std::sort(list.begin(), list.end());
    return list.join(QLatin1Char(' '));
}

std::optional<QString> characterOf(const KeymapSnapshot &keymap, const char *token)
{
    const std::uint32_t keycode = keymap.keycodeAt(TokenKeyNames::keyName(QString::fromLatin1(token)));
    if (keycode == 0)
        return std::nullopt;
    return KeyboardLayoutCollisions::optionCharacter(keymap, keycode, AltKey::right);
}

struct LayoutCase {
    const char *layout;
    const char *left;
    const char *right;
};

class LayoutCollisions : public ::testing::TestWithParam<LayoutCase> {};

// Plain Alt never changes what a key types on these layouts; AltGr does, and the tokens whose
// AltGr character is ASCII punctuation or a letter of the layout's language collide.
TEST_P(LayoutCollisions, ComputesTheCollidingTokensOfEachAltKey)
{
    const LayoutCase &layout = GetParam();
    const auto keymap = KeymapSnapshot::fromNames(QString::fromLatin1(layout.layout));
    ASSERT_TRUE(keymap);
    EXPECT_EQ(sortedTokens(KeyboardLayoutCollisions::computeCollidingTokens(*keymap, AltKey::left)),
              QString::fromUtf8(layout.left));
    EXPECT_EQ(sortedTokens(KeyboardLayoutCollisions::computeCollidingTokens(*keymap, AltKey::right)),
              QString::fromUtf8(layout.right));
}

INSTANTIATE_TEST_SUITE_P(Layouts, LayoutCollisions,
                         ::testing::Values(LayoutCase{"us", "", ""},
                                           // AltGr by US key: Q → @, 7 8 9 0 → { [ ] }, - (ß) → \,
                                           // ] (+) → ~, ' (ä) → ^
                                           LayoutCase{"de", "", "' - 0 7 8 9 Q ]"},
                                           // AltGr: 5 → [, 2 → ~ (dead tilde), A (the key of q) → @,
                                           // Q (the key of a) → æ (French)
                                           LayoutCase{"fr", "", "' - 0 2 3 4 5 6 7 8 9 = A Q \\"},
                                           // AltGr types nothing a Russian typist needs
                                           LayoutCase{"ru", "", ""}));

TEST(KeyboardLayoutCollisionsTest, TheSameLetterCollidesOnlyInItsLanguage)
{
    const auto german = KeymapSnapshot::fromNames(QStringLiteral("de"));
    const auto french = KeymapSnapshot::fromNames(QStringLiteral("fr"));
    ASSERT_TRUE(german && french);
    // The key of a: "A" on German, "Q" (the US key) on French.
    EXPECT_EQ(characterOf(*german, "A"), QStringLiteral("æ"));
    EXPECT_EQ(characterOf(*french, "Q"), QStringLiteral("æ"));
    EXPECT_FALSE(KeyboardLayoutCollisions::computeCollidingTokens(*german, AltKey::right).contains("A"));
    EXPECT_TRUE(KeyboardLayoutCollisions::computeCollidingTokens(*french, AltKey::right).contains("Q"));
}

TEST(KeyboardLayoutCollisionsTest, OptionCharacterCases)
{
    const auto french = KeymapSnapshot::fromNames(QStringLiteral("fr"));
    const auto german = KeymapSnapshot::fromNames(QStringLiteral("de"));
    ASSERT_TRUE(french && german);
    EXPECT_EQ(characterOf(*french, "5"), QStringLiteral("["));
    EXPECT_EQ(characterOf(*french, "2"), QStringLiteral("~")) << "a dead key gives its accent";
    EXPECT_EQ(characterOf(*german, "E"), QStringLiteral("€")) << "a symbol that is no letter does not collide";
    EXPECT_FALSE(KeyboardLayoutCollisions::computeCollidingTokens(*german, AltKey::right).contains("E"));
    EXPECT_EQ(characterOf(*german, "Left"), std::nullopt);
}

TEST(KeyboardLayoutCollisionsTest, TheGraveKeyNeverCollides)
{
    // British AltGr+` types "|", which would collide on any other key.
    const auto british = KeymapSnapshot::fromNames(QStringLiteral("gb"));
    ASSERT_TRUE(british);
    EXPECT_EQ(characterOf(*british, "`"), QStringLiteral("|"));
    EXPECT_FALSE(KeyboardLayoutCollisions::computeCollidingTokens(*british, AltKey::right).contains("`"));
}

TEST(KeyboardLayoutCollisionsTest, ExemplarSets)
{
    const auto german = KeyboardLayoutCollisions::exemplarCharacterSet(QStringLiteral("deu"));
    ASSERT_TRUE(german);
    EXPECT_TRUE(german->contains(u'ä'));
    EXPECT_FALSE(german->contains(u'é'));
    EXPECT_EQ(KeyboardLayoutCollisions::exemplarCharacterSet(QString()), nullptr);
}

// A layout registry under `root` that knows one layout, whose language is "tst".
void writeRegistry(const QString &root, const char *name, const char *description)
{
    ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("rules")));
    QFile rules(root + QStringLiteral("/rules/evdev.xml"));
    ASSERT_TRUE(rules.open(QIODevice::WriteOnly));
    rules.write(QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE xkbConfigRegistry SYSTEM "xkb.dtd">
<xkbConfigRegistry version="1.1">
  <modelList/>
  <layoutList>
    <layout>
      <configItem>
        <name>%1</name>
        <description>%2</description>
        <languageList><iso639Id>tst</iso639Id></languageList>
      </configItem>
    </layout>
  </layoutList>
  <optionList/>
</xkbConfigRegistry>
)").arg(QLatin1String(name), QLatin1String(description)).toUtf8());
}

// The keymap's language while the registry under `root` is the one XKB reads.
QString languageWithRegistryAt(const KeymapSnapshot &keymap, const QString &root)
{
    const QByteArray previous = qgetenv("XKB_CONFIG_ROOT");
    qputenv("XKB_CONFIG_ROOT", QFile::encodeName(root));
    const QString language = keymap.language();
    if (previous.isNull())
        qunsetenv("XKB_CONFIG_ROOT");
    else
        qputenv("XKB_CONFIG_ROOT", previous);
    return language;
}

// Parsing the layout registry costs megabytes, and a layout whose keys type no letter beyond
// ASCII never needs its language: a keymap reads the registry at the first question only. The
// registry that answers here is swapped in after the keymap was made, so only a late read sees it.
TEST(KeyboardLayoutCollisionsTest, AKeymapReadsItsLanguageFromTheRegistryOnlyWhenAsked)
{
    // A layout no other test asks about: the answers are kept for the process.
    const auto workman = KeymapSnapshot::fromNames(QStringLiteral("us"), QStringLiteral("workman"));
    ASSERT_TRUE(workman);
    QTemporaryDir root;
    ASSERT_NO_FATAL_FAILURE(writeRegistry(root.path(), "us", "English (Workman)"));
    EXPECT_EQ(languageWithRegistryAt(*workman, root.path()), QStringLiteral("tst"));
}

// A layout whose AltGr types letters beyond ASCII has its language read with the keymap, on the
// input thread, so the collisions computed on the main thread find it ready.
TEST(KeyboardLayoutCollisionsTest, AKeymapWhoseAltKeysTypeLettersReadsItsLanguageAtOnce)
{
    // A layout no other test asks about: the answers are kept for the process.
    const auto polish = KeymapSnapshot::fromNames(QStringLiteral("pl"));
    ASSERT_TRUE(polish);
    QTemporaryDir root;
    ASSERT_NO_FATAL_FAILURE(writeRegistry(root.path(), "pl", "Polish"));
    EXPECT_EQ(languageWithRegistryAt(*polish, root.path()), QStringLiteral("pol"));
}

} // namespace
} // namespace tavrix
