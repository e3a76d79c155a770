#include "DAVev/Screenshot/Recording/KeystrokeText.h"
#include "tests/Support/QtPrinters.h"

#include <gtest/gtest.h>

#include <xkbcommon/xkbcommon-keysyms.h>

using namespace tavrix;

namespace {

constexpr std::uint32_t x11Shift = 1u << 0;
constexpr std::uint32_t x11Lock = 1u << 1;
constexpr std::uint32_t x11Control = 1u << 2;
constexpr std::uint32_t x11Mod1 = 1u << 3;
constexpr std::uint32_t x11Mod2 = 1u << 4;
constexpr std::uint32_t x11Mod4 = 1u << 6;
constexpr std::uint32_t x11Mod5 = 1u << 7;

struct Named {
    std::uint32_t keysym;
    const char *text;
};

const Named pillNamedKeys[] = {
    {XKB_KEY_Return, "↩"},    {XKB_KEY_KP_Enter, "⌤"}, {XKB_KEY_Tab, "⇥"},       {XKB_KEY_ISO_Left_Tab, "⇥"},
    {XKB_KEY_space, "␣"},     {XKB_KEY_BackSpace, "⌫"}, {XKB_KEY_Delete, "⌦"},   {XKB_KEY_Escape, "⎋"},
    {XKB_KEY_Left, "←"},      {XKB_KEY_Right, "→"},    {XKB_KEY_Down, "↓"},      {XKB_KEY_Up, "↑"},
    {XKB_KEY_Home, "↖"},      {XKB_KEY_End, "↘"},      {XKB_KEY_Prior, "⇞"},     {XKB_KEY_Next, "⇟"},
    {XKB_KEY_F1, "F1"},       {XKB_KEY_F2, "F2"},      {XKB_KEY_F3, "F3"},       {XKB_KEY_F4, "F4"},
    {XKB_KEY_F5, "F5"},       {XKB_KEY_F6, "F6"},      {XKB_KEY_F7, "F7"},       {XKB_KEY_F8, "F8"},
    {XKB_KEY_F9, "F9"},       {XKB_KEY_F10, "F10"},    {XKB_KEY_F11, "F11"},     {XKB_KEY_F12, "F12"},
};

} // namespace

TEST(KeystrokeText, NamesTheTwentySevenKeysOfTheTableAndNoOther)
{
    for (const Named &key : pillNamedKeys)
        EXPECT_EQ(KeystrokeText::named(key.keysym), QString::fromUtf8(key.text)) << key.text;
    for (const std::uint32_t other : {XKB_KEY_F13, XKB_KEY_Insert, XKB_KEY_KP_Tab, XKB_KEY_a, XKB_KEY_Menu, XKB_KEY_Print})
        EXPECT_EQ(KeystrokeText::named(other), QString()) << other;
}

// The pill's own table is in the effects' widget test; these are the edges around it.
TEST(KeystrokeText, ShowsChordsAndNamedKeysButNeverPlainOrShiftedTyping)
{
    const struct {
        const char *what;
        std::uint32_t keysym;
        std::uint32_t state;
        const char *shown;
    } cases[] = {
        {"Control+Shift+ISO_Left_Tab", XKB_KEY_ISO_Left_Tab, x11Control | x11Shift, "⌃⇧⇥"},
        {"Shift+Return", XKB_KEY_Return, x11Shift, "⇧↩"},
        {"all four in order", XKB_KEY_k, x11Mod4 | x11Shift | x11Mod1 | x11Control, "⌃⌥⇧⌘K"},
        {"Control+1", XKB_KEY_1, x11Control, "⌃1"},
        {"Control+é upper-cased", XKB_KEY_eacute, x11Control, "⌃É"},
        {"locks are no modifiers", XKB_KEY_c, x11Control | x11Lock | x11Mod2, "⌃C"},
        {"a chord of a key that types nothing", XKB_KEY_F13, x11Control, "⌃"},
        {"Caps Lock a", XKB_KEY_a, x11Lock, ""},
        {"Shift_L while Control is held", XKB_KEY_Shift_L, x11Control, ""},
        {"Super_L while Alt is held", XKB_KEY_Super_L, x11Mod1, ""},
        {"AltGr alone", XKB_KEY_ISO_Level3_Shift, 0, ""},
        {"AltGr+Shift+Q", XKB_KEY_q, x11Mod5 | x11Shift, ""},
        {"F13 alone", XKB_KEY_F13, 0, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(KeystrokeText::format(c.keysym, c.state), QString::fromUtf8(c.shown)) << c.what;
}
