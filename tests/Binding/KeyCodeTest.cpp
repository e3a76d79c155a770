#include "DAVev/Binding/KeyChord.h"
#include "DAVev/Binding/KeyCode.h"
#include "tests/Support/QtPrinters.h"

#include <QSet>

#include <gtest/gtest.h>

using tavrix::KeyChord;
using tavrix::KeyCode;

TEST(KeyCode, FiftyTwoTokensWithDistinctCodesAndAnExactInverse)
{
    const auto &table = KeyCode::carbon();
    ASSERT_EQ(table.size(), 52);
    QSet<QString> tokens;
    for (const KeyCode::Entry &entry : table) {
        tokens.insert(entry.token);
        EXPECT_EQ(KeyCode::tokenForCarbon().value(entry.code), entry.token) << entry.code;
    }
    EXPECT_EQ(tokens.size(), 52);
    EXPECT_EQ(KeyCode::tokenForCarbon().size(), 52);
    EXPECT_EQ(table.front().token, QStringLiteral("A"));
    EXPECT_EQ(table.back().token, QStringLiteral("Space"));
}

TEST(KeyCode, LooksUpTokensExactlyBothWays)
{
    struct Case {
        const char *token;
        std::optional<quint32> code;
    };
    const Case cases[] = {
        {"A", 0},    {"a", std::nullopt}, {"Z", 6},     {"0", 29},    {"9", 25},       {"\\", 42},
        {"`", 50},   {"'", 39},           {"/", 44},    {"Left", 123}, {"Right", 124}, {"Up", 126},
        {"Down", 125}, {"Space", 49},     {"space", std::nullopt}, {"Tab", std::nullopt}, {"", std::nullopt},
    };
    for (const Case &c : cases) {
        const QString token = QString::fromUtf8(c.token);
        EXPECT_EQ(KeyCode::carbonCode(token), c.code) << c.token;
        EXPECT_EQ(KeyCode::isValid(token), c.code.has_value()) << c.token;
        if (c.code) {
            EXPECT_EQ(KeyCode::token(*c.code), std::optional<QString>(token)) << c.token;
        }
    }
}

TEST(KeyCode, CodesOutsideTheTableHaveNoToken)
{
    for (const quint32 code : {53u, 36u, 48u, 51u, 10u, 58u, 61u, 200u})
        EXPECT_FALSE(KeyCode::token(code).has_value()) << code;
}

TEST(KeyCode, DisplayShowsArrowsAndSpaceAsGlyphs)
{
    const std::pair<const char *, const char *> cases[] = {
        {"Left", "←"}, {"Right", "→"}, {"Up", "↑"}, {"Down", "↓"}, {"Space", "␣"},
        {"A", "A"},    {"F1", "F1"},   {"left", "left"}, {"", ""},
    };
    for (const auto &[token, shown] : cases)
        EXPECT_EQ(KeyCode::display(QString::fromUtf8(token)), QString::fromUtf8(shown)) << token;
}

TEST(KeyChord, CodesModifierMasksAndDisplayStrings)
{
    struct Case {
        KeyChord chord;
        bool valid;
        quint32 keyCode;
        quint32 modifiers;
        const char *display;
    };
    const Case cases[] = {
        {KeyChord::optionOnly("Q"), true, 12, 0x800, "⌥Q"},
        {KeyChord::optionOnly("A"), true, 0, 0x800, "⌥A"},
        {KeyChord::optionOnly("Left"), true, 123, 0x800, "⌥←"},
        {{"Down", true, true, true, true}, true, 125, 0x1B00, "⌃⌥⇧⌘↓"},
        {{"Space", true, false, false, true}, true, 49, 0x1100, "⌃⌘␣"},
        {{"S", false, false, true, false}, true, 1, 0x200, "⇧S"},
        {{"M", false, false, false, false}, true, 46, 0, "M"},
        {KeyChord::optionOnly("Tab"), false, 0, 0x800, "⌥Tab"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.chord.isValid(), c.valid) << c.display;
        EXPECT_EQ(c.chord.keyCode(), c.keyCode) << c.display;
        EXPECT_EQ(c.chord.carbonModifiers(), c.modifiers) << c.display;
        EXPECT_EQ(c.chord.displayString(), QString::fromUtf8(c.display));
    }
}

TEST(KeyChord, OptionOnlyIsTheChordOfEveryNewBinding)
{
    EXPECT_EQ(KeyChord::optionOnly("K"), (KeyChord{"K", false, true, false, false}));
    EXPECT_NE(KeyChord::optionOnly("K"), (KeyChord{"K", false, true, true, false}));
    EXPECT_NE(KeyChord::optionOnly("K"), KeyChord::optionOnly("k"));
}
