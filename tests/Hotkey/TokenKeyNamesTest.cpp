#include "DAVev/Binding/KeyCode.h"
#include "DAVev/Hotkey/TokenKeyNames.h"
#include "Platform/Input/KeymapSnapshot.h"

#include <xkbcommon/xkbcommon.h>

#include <gtest/gtest.h>

namespace tavrix {
namespace {

using platform::KeymapSnapshot;

// What the US layout types, unshifted, on the key of a token.
std::uint32_t usKeysym(const QString &token)
{
    if (token.size() == 1)
        return xkb_utf32_to_keysym(token.toLower().at(0).unicode());
    return xkb_keysym_from_name(token.toLatin1().constData(), XKB_KEYSYM_CASE_INSENSITIVE);
}

TEST(TokenKeyNamesTest, EveryTokenIsTheKeyThatCarriesItOnAUsKeyboard)
{
    const auto us = KeymapSnapshot::fromNames(QStringLiteral("us"));
    ASSERT_TRUE(us);
    ASSERT_EQ(TokenKeyNames::table().size(), KeyCode::carbon().size());
    for (const auto &[token, keyName] : TokenKeyNames::table()) {
        SCOPED_TRACE(token.toStdString());
        EXPECT_TRUE(KeyCode::isValid(token));
        const std::uint32_t keycode = us->keycodeAt(keyName);
        ASSERT_NE(keycode, 0u);
        EXPECT_EQ(us->keysym(keycode), usKeysym(token));
        EXPECT_EQ(TokenKeyNames::token(keyName), token);
    }
}

// The position does not depend on the layout: every layout has a key at each token's place,
// and the key there answers to the token, Latin or not.
TEST(TokenKeyNamesTest, TheSameKeysCarryTheTokensOnEveryLayout)
{
    const auto us = KeymapSnapshot::fromNames(QStringLiteral("us"));
    ASSERT_TRUE(us);
    for (const char *layout : {"de", "fr", "ch", "ru", "es", "it", "se"}) {
        SCOPED_TRACE(layout);
        const auto keymap = KeymapSnapshot::fromNames(QString::fromLatin1(layout));
        ASSERT_TRUE(keymap);
        for (const auto &[token, keyName] : TokenKeyNames::table()) {
            const std::uint32_t keycode = keymap->keycodeAt(keyName);
            EXPECT_EQ(keycode, us->keycodeAt(keyName)) << token.toStdString();
            EXPECT_EQ(TokenKeyNames::token(keymap->keyName(keycode)), token);
        }
    }
    const auto russian = KeymapSnapshot::fromNames(QStringLiteral("ru"));
    EXPECT_EQ(russian->keysym(russian->keycodeAt("AC01")), std::uint32_t(XKB_KEY_Cyrillic_ef));
    EXPECT_EQ(TokenKeyNames::token("FK01"), QString()) << "F1 carries no token";
    EXPECT_EQ(TokenKeyNames::keyName(QStringLiteral("a")), QByteArray()) << "tokens are upper case";
}

} // namespace
} // namespace tavrix
