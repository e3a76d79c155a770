#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

struct xkb_keymap;

namespace tavrix::platform {

// The two Alt keys as layers: left Alt, and right Alt or, where the layout makes it AltGr
// (ISO_Level3_Shift), that key.
enum class AltKey { left, right };

// One compiled keyboard layout with its active group: the position of each key (its XKB key
// name, "AC01", "TLDE", the same on every layout), its unshifted keysym, the keys of the two
// Alt layers, and what a key types while one of them is held. Immutable, so the input thread
// and the main thread can share it.
class KeymapSnapshot {
public:
    // Compiles a layout from XKB rule names such as "de" or "us,ru"; nothing when XKB
    // cannot compile it. `layoutIndex` picks the active group of a multi-layout list.
    static std::shared_ptr<const KeymapSnapshot> fromNames(const QString &layouts, const QString &variants = {},
                                                           std::uint32_t layoutIndex = 0);

    // Takes over one reference of `keymap`.
    KeymapSnapshot(xkb_keymap *keymap, std::uint32_t layoutIndex);
    ~KeymapSnapshot();
    KeymapSnapshot(const KeymapSnapshot &) = delete;
    KeymapSnapshot &operator=(const KeymapSnapshot &) = delete;

    std::uint32_t layoutIndex() const { return m_layoutIndex; }
    std::uint32_t minKeycode() const { return m_minKeycode; }

    // The key's XKB name, which says where the key sits whatever the layout prints on it;
    // empty for unknown keycodes.
    QByteArray keyName(std::uint32_t keycode) const;
    // The key at a position, through the keymap's names and aliases; 0 when it has none.
    std::uint32_t keycodeAt(const QByteArray &keyName) const;
    // What the key types unshifted in the active group (Escape, Alt_L, a, Cyrillic_ef...);
    // 0 for unknown keycodes.
    std::uint32_t keysym(std::uint32_t keycode) const;
    // What the key types unshifted in the first group, whichever group is active; 0 for none.
    std::uint32_t firstGroupKeysym(std::uint32_t keycode) const;
    std::vector<std::uint32_t> keycodesWithKeysym(std::uint32_t keysym) const;

    const std::vector<std::uint32_t> &altKeycodes(AltKey side) const;
    // Shift, Control, Super, Caps Lock, Alt, AltGr and the other modifier keys.
    bool isModifierKey(std::uint32_t keycode) const;

    // What the key types while that Alt key is held, when the Alt key changes the key's
    // level (AltGr does; a plain Alt, which applications read as a shortcut, does not).
    // A dead key gives its spacing accent. Empty when nothing is typed.
    // One thread at a time: xkbcommon's reference counts are not atomic.
    QString typedWithAlt(std::uint32_t keycode, AltKey side) const;

    // The active layout's first language as an ISO 639 code from the XKB registry
    // ("ger", "fre", "eng"), or empty text when the registry does not know the layout.
    // Read from the registry when the layout types letters beyond ASCII with an Alt key held,
    // else at the first question only: parsing it costs megabytes, and most layouts never need it.
    QString language() const;

private:
    bool typesLettersBeyondAsciiWithAlt() const;
    std::uint32_t levelOf(std::uint32_t keycode, std::uint32_t heldKeycode) const;
    std::uint32_t keysymAt(std::uint32_t keycode, std::uint32_t layout, std::uint32_t level) const;

    xkb_keymap *m_keymap;
    std::uint32_t m_layoutIndex;
    std::uint32_t m_minKeycode = 0;
    std::vector<std::uint32_t> m_keysyms;  // indexed by keycode - m_minKeycode
    std::vector<QByteArray> m_keyNames;    // likewise
    std::vector<bool> m_modifierKeys;
    std::vector<std::uint32_t> m_leftAlt;
    std::vector<std::uint32_t> m_rightAlt;
    QByteArray m_layoutName; // null when the keymap names no layout
};

} // namespace tavrix::platform
