#include "DAVev/Hotkey/KeyboardLayoutCollisions.h"
#include "DAVev/Hotkey/TokenKeysyms.h"

#include <gtest/gtest.h>

#include <QStringList>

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
    const auto keycodes = keymap.keycodesNamed(TokenKeysyms::keysym(QString::fromLatin1(token)));
    if (keycodes.empty())
        return std::nullopt;
    return KeyboardLayoutCollisions::optionCharacter(keymap, keycodes.front(), AltKey::right);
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
                                           // AltGr: Q → @, 7 8 9 0 → { [ ] }
                                           LayoutCase{"de", "", "0 7 8 9 Q"},
                                           // AltGr: 5 → [, 2 → ~ (dead tilde), A → æ (French)
                                           LayoutCase{"fr", "", "0 2 3 4 5 6 7 8 9 = A Q"},
                                           // only Cyrillic names: no key carries a token
                                           LayoutCase{"ru", "", ""}));

TEST(KeyboardLayoutCollisionsTest, TheSameLetterCollidesOnlyInItsLanguage)
{
    const auto german = KeymapSnapshot::fromNames(QStringLiteral("de"));
    const auto french = KeymapSnapshot::fromNames(QStringLiteral("fr"));
    ASSERT_TRUE(german && french);
    EXPECT_EQ(characterOf(*german, "A"), QStringLiteral("æ"));
    EXPECT_EQ(characterOf(*french, "A"), QStringLiteral("æ"));
    EXPECT_FALSE(KeyboardLayoutCollisions::computeCollidingTokens(*german, AltKey::right).contains("A"));
    EXPECT_TRUE(KeyboardLayoutCollisions::computeCollidingTokens(*french, AltKey::right).contains("A"));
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

TEST(KeyboardLayoutCollisionsTest, NonLatinGroupsTakeTheirKeyNamesFromTheLatinGroup)
{
    const auto russianActive = KeymapSnapshot::fromNames(QStringLiteral("us,ru"), {}, 1);
    ASSERT_TRUE(russianActive);
    EXPECT_EQ(russianActive->language(), QStringLiteral("rus"));
    EXPECT_FALSE(russianActive->keycodesNamed(TokenKeysyms::keysym(QStringLiteral("Q"))).empty());
}

TEST(KeyboardLayoutCollisionsTest, ExemplarSets)
{
    const auto german = KeyboardLayoutCollisions::exemplarCharacterSet(QStringLiteral("deu"));
    ASSERT_TRUE(german);
    EXPECT_TRUE(german->contains(u'ä'));
    EXPECT_FALSE(german->contains(u'é'));
    EXPECT_EQ(KeyboardLayoutCollisions::exemplarCharacterSet(QString()), nullptr);
}

} // namespace
} // namespace tavrix
