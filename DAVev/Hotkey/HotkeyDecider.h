#pragma once

#include "DAVev/Hotkey/OptionDoubleTapDetector.h"
#include "Platform/Input/KeymapSnapshot.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QUuid>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

namespace tavrix {

// What the decider knows of the application: set from the main thread as a whole, read on
// the input thread without waiting.
struct HotkeyTables {
    std::array<QHash<QString, QUuid>, 2> layers;          // by AltKey: token → binding id
    std::array<QSet<QString>, 2> layoutSuppressedTokens;   // by AltKey
    QSet<QString> panelOnlyTokens;
    bool forceGlobalChords = false;
    bool escapeArmed = false;

    static std::size_t index(platform::AltKey side) { return side == platform::AltKey::left ? 0 : 1; }
};

// One key event of the session, already named: a key token, Escape, an Alt key, another
// modifier key, or any other key.
struct HotkeyInput {
    enum class Kind { token, escape, leftAlt, rightAlt, modifier, otherKey };
    Kind kind = Kind::otherKey;
    QString token;           // for Kind::token
    std::uint32_t key = 0;   // identifies a modifier key (its keysym)
    bool lockKey = false;    // Caps Lock, Num Lock: toggles, never held
    bool press = true;
    bool autorepeat = false;
    bool grabbed = false;    // a press delivered through a grab, waiting for its verdict
    std::uint32_t time = 0;  // server milliseconds; a grabbed press has the time of its raw copy
};

struct HotkeyDecision {
    enum class Outcome { none, trigger, layerToggle, escapeOffered };
    bool swallow = false;
    Outcome outcome = Outcome::none;
    platform::AltKey side = platform::AltKey::left;
    QUuid bindingId;

    bool operator==(const HotkeyDecision &) const = default;
};

// The pure decision core of the hotkey engine: fed every key event of the session in order,
// it keeps the Alt and modifier state and the double-tap state, and says for each grabbed
// press whether to swallow it and what the application is to be told. A grabbed press is
// decided with the modifiers held at its raw press: raw events run ahead of a keyboard that
// waits for a verdict, so the Alt key may be up again by the time its grabbed press arrives.
// Constant time per event, no locks: it runs on the input thread while the keyboard may be
// frozen.
class HotkeyDecider {
public:
    HotkeyDecider();

    void setTables(std::shared_ptr<const HotkeyTables> tables) { m_tables.store(std::move(tables)); }
    std::shared_ptr<const HotkeyTables> tables() const { return m_tables.load(); }

    HotkeyDecision decide(const HotkeyInput &input);

private:
    // The modifiers held when a key went down.
    struct HeldModifiers {
        bool leftAlt = false;
        bool rightAlt = false;
        bool others = false;
    };
    struct RawPress {
        QString token;
        std::uint32_t time = 0;
        HeldModifiers held;
        bool claimed = false;
    };

    HeldModifiers heldNow() const;
    HeldModifiers claimHeldAtPress(const HotkeyInput &input);
    void rememberPress(const HotkeyInput &input);
    HotkeyDecision altKey(platform::AltKey side, const HotkeyInput &input);
    void modifierKey(const HotkeyInput &input);
    HotkeyDecision escape(const HotkeyInput &input, const HotkeyTables &tables);
    HotkeyDecision chord(const HotkeyInput &input, const HotkeyTables &tables);

    std::atomic<std::shared_ptr<const HotkeyTables>> m_tables;
    OptionDoubleTapDetector m_detector;
    std::array<bool, 2> m_altDown{};
    QSet<std::uint32_t> m_heldModifiers;
    // The last token presses seen raw (a ring: raw events run ahead only by what is typed
    // while a grabbed press waits).
    std::array<RawPress, 64> m_rawPresses;
    std::size_t m_nextRawPress = 0;
};

} // namespace tavrix
