#include "tests/Support/FakeSessionKeyboard.h"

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

const platform::SessionKeyboard::ChordGrab *FakeSessionKeyboard::grabFor(std::uint32_t keysym) const
{
    const auto found = std::find_if(chords.begin(), chords.end(), [keysym](const ChordGrab &g) { return g.keysym == keysym; });
    return found == chords.end() ? nullptr : &*found;
}

} // namespace tavrix::test
