#include "tests/Support/FakeSessionKeyboard.h"

#include <xkbcommon/xkbcommon-keysyms.h>

#include <algorithm>

namespace tavrix::test {

platform::SessionKeyboard::StartResult FakeSessionKeyboard::start(Callbacks callbacks)
{
    ++startCount;
    running = nextStartResult == StartResult::started;
    if (running)
        m_callbacks = std::move(callbacks);
    return nextStartResult;
}

void FakeSessionKeyboard::stop()
{
    running = false;
    m_callbacks = {};
    chords.clear();
    escapeGrabbed = false;
}

void FakeSessionKeyboard::setGrabs(std::vector<ChordGrab> newChords, bool escape)
{
    chords = std::move(newChords);
    escapeGrabbed = escape;
}

namespace {

std::uint32_t altKeysym(platform::SessionKeyboard::KeyEvent::Kind alt)
{
    return alt == platform::SessionKeyboard::KeyEvent::Kind::leftAlt ? XKB_KEY_Alt_L : XKB_KEY_Alt_R;
}

} // namespace

platform::SessionKeyboard::KeyEvent FakeSessionKeyboard::event(KeyEvent::Kind kind, std::uint32_t keysym, bool press,
                                                               std::uint32_t time, bool grabbed)
{
    KeyEvent e;
    e.kind = kind;
    e.keysym = keysym;
    e.press = press;
    e.time = time;
    e.grabbed = grabbed;
    return e;
}

platform::SessionKeyboard::KeyEvent FakeSessionKeyboard::key(const QByteArray &keyName, bool press, std::uint32_t time,
                                                             bool grabbed)
{
    KeyEvent e = event(KeyEvent::Kind::key, 0, press, time, grabbed);
    e.keyName = keyName;
    return e;
}

platform::SessionKeyboard::Verdict FakeSessionKeyboard::chord(KeyEvent::Kind alt, const QByteArray &keyName,
                                                               std::uint32_t time)
{
    send(event(alt, altKeysym(alt), true, time));
    send(key(keyName, true, time + 5));
    const Verdict verdict = send(key(keyName, true, time + 5, true));
    send(key(keyName, false, time + 10));
    send(event(alt, altKeysym(alt), false, time + 15));
    return verdict;
}

void FakeSessionKeyboard::doubleTap(KeyEvent::Kind alt, std::uint32_t time)
{
    for (std::uint32_t tap : {time, time + 100}) {
        send(event(alt, altKeysym(alt), true, tap));
        send(event(alt, altKeysym(alt), false, tap + 20));
    }
}

platform::SessionKeyboard::Verdict FakeSessionKeyboard::send(const KeyEvent &event)
{
    return running ? m_callbacks.decide(event) : Verdict::pass;
}

void FakeSessionKeyboard::changeKeymap(std::shared_ptr<const platform::KeymapSnapshot> keymap)
{
    if (running)
        m_callbacks.keymapChanged(std::move(keymap));
}

void FakeSessionKeyboard::refuse(std::vector<ChordGrab> refused)
{
    if (running)
        m_callbacks.grabsRefused(std::move(refused));
}

void FakeSessionKeyboard::loseConnection()
{
    if (running)
        m_callbacks.connectionLost();
}

const platform::SessionKeyboard::ChordGrab *FakeSessionKeyboard::grabFor(const QByteArray &keyName) const
{
    const auto found =
        std::find_if(chords.begin(), chords.end(), [&keyName](const ChordGrab &g) { return g.keyName == keyName; });
    return found == chords.end() ? nullptr : &*found;
}

} // namespace tavrix::test
