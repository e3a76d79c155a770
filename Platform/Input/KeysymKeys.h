#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace tavrix::platform {

// Keysyms in Qt's key vocabulary.
class KeysymKeys {
public:
    // The Qt key a keysym stands for: named keys by table, F keys by number, character keys by
    // their upper-case character as Qt names them; Qt::Key_unknown otherwise.
    static int qtKey(std::uint32_t keysym);
    // The keysym of a name as X writes it ("Return", "s", "plus"); nothing for an unknown name.
    static std::optional<std::uint32_t> named(const QString &name);
    // Shift, Control, Alt, Super, AltGr, the locks and the other keys that only modify.
    static bool isModifier(std::uint32_t keysym);
    // The character a keysym types; empty for keys that type none (named keys, control characters).
    static QString text(std::uint32_t keysym);
};

} // namespace tavrix::platform
