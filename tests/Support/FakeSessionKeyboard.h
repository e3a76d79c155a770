#pragma once

#include "Platform/Input/SessionKeyboard.h"

#include <vector>

namespace tavrix::test {

// A session keyboard driven by the test: it starts with the result the test chooses, keeps
// the grabs it is given, and hands the test's key events to the decide callback at once (as
// the input thread would), returning its verdict.
class FakeSessionKeyboard final : public platform::SessionKeyboard {
public:
    StartResult nextStartResult = StartResult::started;
    int startCount = 0;
    bool running = false;
    std::vector<ChordGrab> chords;
    bool escapeGrabbed = false;

    StartResult start(Callbacks callbacks) override;
    void stop() override;
    void setGrabs(std::vector<ChordGrab> newChords, bool escape) override;
    void whenIdle(std::function<void()> done) override { done(); }

    Verdict send(const KeyEvent &event);
    // A key event as the server reports it, for a key known by what it types (Escape, Alt_L).
    static KeyEvent event(KeyEvent::Kind kind, std::uint32_t keysym, bool press, std::uint32_t time, bool grabbed = false);
    // A press or release of the key at the position `keyName` ("AC01").
    static KeyEvent key(const QByteArray &keyName, bool press, std::uint32_t time, bool grabbed = false);
    // Alt + the key at `keyName` from `time` on: the raw events and the grabbed copy of the
    // key press, whose verdict is returned.
    Verdict chord(KeyEvent::Kind alt, const QByteArray &keyName, std::uint32_t time = 1000);
    // Two taps of one Alt key 100 ms apart, from `time` on.
    void doubleTap(KeyEvent::Kind alt, std::uint32_t time);
    void changeKeymap(std::shared_ptr<const platform::KeymapSnapshot> keymap);
    void refuse(std::vector<ChordGrab> refused);
    void loseConnection();

    const ChordGrab *grabFor(const QByteArray &keyName) const;

private:
    Callbacks m_callbacks;
};

} // namespace tavrix::test
