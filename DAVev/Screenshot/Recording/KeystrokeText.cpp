#include "DAVev/Screenshot/Recording/KeystrokeText.h"

#include "DAVev/Binding/KeyChord.h"
#include "Platform/Input/KeysymKeys.h"

#include <array>
#include <utility>

namespace tavrix {

namespace {

// X's core state bits.
constexpr std::uint32_t shiftMask = 1u << 0;
constexpr std::uint32_t controlMask = 1u << 2;
constexpr std::uint32_t mod1Mask = 1u << 3;
constexpr std::uint32_t mod4Mask = 1u << 6;

constexpr std::uint32_t firstFunctionKey = 0xffbe; // F1
constexpr int functionKeys = 12;

constexpr std::array<std::pair<std::uint32_t, const char16_t *>, 16> namedKeys{{
    {0xff0d, u"↩"}, // Return
    {0xff8d, u"⌤"}, // KP_Enter
    {0xff09, u"⇥"}, // Tab
    {0xfe20, u"⇥"}, // ISO_Left_Tab
    {0x0020, u"␣"}, // space
    {0xff08, u"⌫"}, // BackSpace
    {0xffff, u"⌦"}, // Delete
    {0xff1b, u"⎋"}, // Escape
    {0xff51, u"←"}, // Left
    {0xff53, u"→"}, // Right
    {0xff54, u"↓"}, // Down
    {0xff52, u"↑"}, // Up
    {0xff50, u"↖"}, // Home
    {0xff57, u"↘"}, // End
    {0xff55, u"⇞"}, // Prior
    {0xff56, u"⇟"}, // Next
}};

} // namespace

QString KeystrokeText::named(std::uint32_t keysym)
{
    if (keysym >= firstFunctionKey && keysym < firstFunctionKey + functionKeys)
        return QStringLiteral("F%1").arg(keysym - firstFunctionKey + 1);
    for (const auto &[sym, text] : namedKeys)
        if (sym == keysym)
            return QString::fromUtf16(text);
    return {};
}

QString KeystrokeText::format(std::uint32_t keysym, std::uint32_t state)
{
    if (platform::KeysymKeys::isModifier(keysym))
        return {};
    const bool control = state & controlMask;
    const bool option = state & mod1Mask;
    const bool command = state & mod4Mask;
    const QString name = named(keysym);
    if (!control && !option && !command && name.isEmpty())
        return {};
    const QString glyphs = KeyChord::modifierGlyphs(control, option, state & shiftMask, command);
    return glyphs + (name.isEmpty() ? platform::KeysymKeys::text(keysym).toUpper() : name);
}

} // namespace tavrix
