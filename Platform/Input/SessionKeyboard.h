#pragma once

#include "Platform/Input/KeymapSnapshot.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace tavrix::platform {

// Every key of the user's session: raw key events for state and taps, passive grabs for the
// chords the application takes, and a pass-or-swallow answer for each grabbed press. The
// callbacks run on the keyboard's own input thread and must return at once: while a grabbed
// press waits for its verdict, every keyboard of the session is frozen.
class SessionKeyboard {
public:
    struct KeyEvent {
        enum class Kind { key, leftAlt, rightAlt, modifier };
        Kind kind = Kind::key;
        QByteArray keyName;       // where the key sits (KeymapSnapshot::keyName)
        std::uint32_t keysym = 0; // what it types unshifted (KeymapSnapshot::keysym)
        bool press = true;
        bool autorepeat = false;
        // Delivered through one of our grabs: the verdict decides where it goes. Every key
        // event also arrives once ungrabbed (raw), before its grabbed copy and with the same
        // time; raw events of the keys typed after it may come before that copy too.
        bool grabbed = false;
        std::uint32_t time = 0; // server time in milliseconds (wraps)
    };
    enum class Verdict { pass, swallow };

    // An Alt chord to take: the key at `keyName` with the left and/or the right Alt key. With
    // both Alt keys held a chord counts as a left one.
    struct ChordGrab {
        QByteArray keyName;
        bool left = false;
        bool right = false;
        bool operator==(const ChordGrab &) const = default;
    };

    enum class StartResult {
        started,
        noSession,        // not an X11 session (no display, or Wayland without X)
        missingExtension, // the display lacks XInput2, XTest or XKB
        failed,           // the session exists but the connection could not be set up
    };

    struct Callbacks {
        std::function<Verdict(const KeyEvent &)> decide;
        std::function<void(std::shared_ptr<const KeymapSnapshot>)> keymapChanged;
        // Chords another program holds already (the server refused our grab).
        std::function<void(std::vector<ChordGrab>)> grabsRefused;
        std::function<void()> connectionLost;
    };

    virtual ~SessionKeyboard() = default;

    // Connects and starts delivering; `keymapChanged` runs once with the first keymap.
    virtual StartResult start(Callbacks callbacks) = 0;
    // Ends delivery; no callback runs after it returns. Also run by the destructor.
    virtual void stop() = 0;
    // Replaces the grabbed chords; Escape is grabbed with any modifiers while `escape` holds.
    // Grabs that stay are left in place, and a refusal is reported when the grab is first asked.
    virtual void setGrabs(std::vector<ChordGrab> chords, bool escape) = 0;
    // Runs `done` on the input thread once every event the server had sent before this call
    // has been handled, and every event the keyboard held back for a grabbed press answered
    // meanwhile.
    virtual void whenIdle(std::function<void()> done) = 0;
};

} // namespace tavrix::platform
