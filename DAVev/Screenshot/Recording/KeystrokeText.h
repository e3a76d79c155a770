#pragma once

#include <QString>

#include <cstdint>

namespace tavrix {

// What the keystroke pill shows for a key press: the held Control, Alt, Shift and Super as
// ⌃⌥⇧⌘, then the key's symbol for the named keys (Return, Tab, arrows, F keys...) or its
// character upper-cased. Only Control, Alt and Super chords and the named keys are shown, so
// plain and Shift-ed typing never is. The key's first-group unshifted keysym and X's state
// bits of the press.
class KeystrokeText {
public:
    static QString format(std::uint32_t keysym, std::uint32_t state);
    // The symbol of a named key; empty for any other key.
    static QString named(std::uint32_t keysym);
};

} // namespace tavrix
