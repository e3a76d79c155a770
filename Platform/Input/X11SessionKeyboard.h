#pragma once

#include "Platform/Input/SessionKeyboard.h"

#include <xcb/xcb.h>

#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

struct xkb_context;

namespace tavrix::platform {

// The session keyboard of an X11 display, on X connections and a thread of its own:
// XInput2 raw key events on the root window, on a second connection that never grabs (they
// keep arriving while any client, this one included, grabs the keyboard, and include XTest
// keys), synchronous passive key grabs with every Caps Lock / Num Lock variant, answered at
// once on the input thread, and the XKB keymap through xkbcommon, re-read whenever the
// server changes it.
class X11SessionKeyboard final : public SessionKeyboard {
public:
    X11SessionKeyboard() = default;
    ~X11SessionKeyboard() override;

    StartResult start(Callbacks callbacks) override;
    void stop() override;
    void setGrabs(std::vector<ChordGrab> chords, bool escape) override;
    void whenIdle(std::function<void()> done) override;

private:
    struct Grab {
        std::uint8_t keycode;
        std::uint16_t modifiers;
        std::size_t chord; // index into m_chords; past the end for Escape
        bool sameKey(const Grab &other) const { return keycode == other.keycode && modifiers == other.modifiers; }
    };
    struct PendingGrab {
        unsigned int sequence;
        std::size_t chord; // index into m_chords; past the end for Escape
    };
    struct RawPress {
        std::uint32_t keycode = 0;
        std::uint32_t time = 0;
    };
    struct IdleWaiter {
        unsigned int sequence;
        std::uint64_t verdicts; // m_verdicts when the round trip was asked
        std::function<void()> done;
    };

    StartResult connect();
    StartResult connectRaw();
    void disconnect();
    void wake();
    void run();
    bool runCommands();
    void serviceIdleWaiters();
    void handleEvent(xcb_generic_event_t *event);
    void handleRawEvents();
    void catchUpRawEvents();
    bool takeFreshPress(std::uint32_t keycode, std::uint32_t time);
    void handleRawKey(std::uint32_t keycode, bool press, bool repeat, std::uint32_t time);
    void handleGrabbedPress(const xcb_key_press_event_t *event);
    SessionKeyboard::KeyEvent::Kind kindOf(std::uint32_t keycode) const;
    void reloadKeymap();
    std::uint16_t modifierMaskOf(const std::vector<std::uint32_t> &keycodes) const;
    void applyGrabs();
    std::vector<Grab> wantedGrabs() const;
    void addGrab(std::uint32_t keycode, std::uint16_t modifiers, std::size_t chord, std::vector<Grab> &grabs) const;
    void addChordGrabs(std::vector<Grab> &grabs) const;
    void addEscapeGrabs(std::vector<Grab> &grabs) const;
    void reportRefusals(const std::vector<PendingGrab> &pending);

    Callbacks m_callbacks;
    xcb_connection_t *m_connection = nullptr;
    xcb_connection_t *m_rawConnection = nullptr;
    std::uint32_t m_root = 0;
    std::uint8_t m_xiOpcode = 0;
    std::uint8_t m_xkbEventBase = 0;
    std::int32_t m_xkbDevice = -1;
    xkb_context *m_xkbContext = nullptr;
    int m_wakeFd = -1;
    std::thread m_thread;

    // Input thread only.
    std::shared_ptr<const KeymapSnapshot> m_keymap;
    std::vector<std::vector<std::uint32_t>> m_modifierMap; // core modifier index → keycodes
    std::uint8_t m_lockedGroup = 0;
    bool m_keymapDirty = false;
    std::bitset<256> m_down;
    // Recent presses seen raw and not yet met by their grabbed copy (a small ring: the raw
    // events run ahead only by what is typed while a grabbed press waits).
    std::array<RawPress, 64> m_freshPresses{};
    std::size_t m_nextFreshPress = 0;
    std::vector<Grab> m_grabs; // asked of the server: held, or refused because another client holds them
    std::vector<ChordGrab> m_chords;
    bool m_escape = false;
    std::uint64_t m_verdicts = 0; // answers given to grabbed presses
    std::vector<IdleWaiter> m_idleWaiters;

    // Handed over from other threads.
    std::mutex m_mutex;
    bool m_stopping = false;
    std::optional<std::pair<std::vector<ChordGrab>, bool>> m_pendingGrabs;
    std::vector<std::function<void()>> m_pendingIdle;
};

} // namespace tavrix::platform
