#include "Platform/Input/KeysymKeys.h"

#include <xkbcommon/xkbcommon-keysyms.h>
#include <xkbcommon/xkbcommon.h>

#include <QChar>

#include <utility>

namespace tavrix::platform {

int KeysymKeys::qtKey(std::uint32_t keysym)
{
    static const std::pair<std::uint32_t, int> named[] = {
        {XKB_KEY_Escape, Qt::Key_Escape},       {XKB_KEY_Return, Qt::Key_Return},
        {XKB_KEY_KP_Enter, Qt::Key_Enter},      {XKB_KEY_Tab, Qt::Key_Tab},
        {XKB_KEY_ISO_Left_Tab, Qt::Key_Backtab}, {XKB_KEY_BackSpace, Qt::Key_Backspace},
        {XKB_KEY_Delete, Qt::Key_Delete},       {XKB_KEY_Insert, Qt::Key_Insert},
        {XKB_KEY_Home, Qt::Key_Home},           {XKB_KEY_End, Qt::Key_End},
        {XKB_KEY_Page_Up, Qt::Key_PageUp},      {XKB_KEY_Page_Down, Qt::Key_PageDown},
        {XKB_KEY_Left, Qt::Key_Left},           {XKB_KEY_Right, Qt::Key_Right},
        {XKB_KEY_Up, Qt::Key_Up},               {XKB_KEY_Down, Qt::Key_Down},
        {XKB_KEY_Shift_L, Qt::Key_Shift},       {XKB_KEY_Shift_R, Qt::Key_Shift},
        {XKB_KEY_Control_L, Qt::Key_Control},   {XKB_KEY_Control_R, Qt::Key_Control},
        {XKB_KEY_Alt_L, Qt::Key_Alt},           {XKB_KEY_Alt_R, Qt::Key_Alt},
        {XKB_KEY_ISO_Level3_Shift, Qt::Key_AltGr}, {XKB_KEY_Super_L, Qt::Key_Meta},
        {XKB_KEY_Super_R, Qt::Key_Meta},        {XKB_KEY_Caps_Lock, Qt::Key_CapsLock},
    };
    for (const auto &[sym, key] : named)
        if (sym == keysym)
            return key;
    if (keysym >= XKB_KEY_F1 && keysym <= XKB_KEY_F35)
        return Qt::Key_F1 + int(keysym - XKB_KEY_F1);
    const char32_t character = xkb_keysym_to_utf32(keysym);
    return character >= 0x20 ? int(QChar::toUpper(character)) : int(Qt::Key_unknown);
}

std::optional<std::uint32_t> KeysymKeys::named(const QString &name)
{
    const xkb_keysym_t keysym = xkb_keysym_from_name(name.toUtf8().constData(), XKB_KEYSYM_NO_FLAGS);
    if (keysym == XKB_KEY_NoSymbol)
        return std::nullopt;
    return keysym;
}

bool KeysymKeys::isModifier(std::uint32_t keysym)
{
    return (keysym >= XKB_KEY_Shift_L && keysym <= XKB_KEY_Hyper_R) || keysym == XKB_KEY_Mode_switch
        || keysym == XKB_KEY_Num_Lock || (keysym >= XKB_KEY_ISO_Lock && keysym <= XKB_KEY_ISO_Level5_Lock);
}

QString KeysymKeys::text(std::uint32_t keysym)
{
    const char32_t character = xkb_keysym_to_utf32(keysym);
    if (character < 0x20 || character == 0x7f)
        return {};
    return QString::fromUcs4(&character, 1);
}

} // namespace tavrix::platform
