#include "DAVev/Hotkey/HotkeyDecider.h"

namespace tavrix {

using platform::AltKey;

HotkeyDecider::HotkeyDecider()
    : m_tables(std::make_shared<const HotkeyTables>())
{
}

HotkeyDecision HotkeyDecider::decide(const HotkeyInput &input)
{
    const std::shared_ptr<const HotkeyTables> tables = m_tables.load();
    switch (input.kind) {
    case HotkeyInput::Kind::leftAlt:
        return altKey(AltKey::left, input);
    case HotkeyInput::Kind::rightAlt:
        return altKey(AltKey::right, input);
    case HotkeyInput::Kind::modifier:
        modifierKey(input);
        return {};
    case HotkeyInput::Kind::escape:
        return escape(input, *tables);
    case HotkeyInput::Kind::token:
    case HotkeyInput::Kind::otherKey:
        break;
    }
    if (input.grabbed)
        return chord(input, *tables);
    // Every key typed cancels a pending double tap.
    if (input.press && !input.autorepeat) {
        m_detector.keyPressed();
        rememberPress(input);
    }
    return {};
}

void HotkeyDecider::rememberPress(const HotkeyInput &input)
{
    if (input.kind != HotkeyInput::Kind::token)
        return;
    m_rawPresses[m_nextRawPress] = {input.token, input.time, heldNow()};
    m_nextRawPress = (m_nextRawPress + 1) % m_rawPresses.size();
}

HotkeyDecider::HeldModifiers HotkeyDecider::heldNow() const
{
    return {m_altDown[HotkeyTables::index(AltKey::left)], m_altDown[HotkeyTables::index(AltKey::right)],
            !m_heldModifiers.isEmpty()};
}

// The raw press of the key at the grabbed press's time; a press seen only through its grab is
// decided with the state of now. Grabbed copies arrive in the order of their raw presses, so the
// oldest unclaimed match is this one's, even when two presses share a millisecond.
HotkeyDecider::HeldModifiers HotkeyDecider::claimHeldAtPress(const HotkeyInput &input)
{
    for (std::size_t age = m_rawPresses.size(); age >= 1; --age) {
        RawPress &press = m_rawPresses[(m_nextRawPress + m_rawPresses.size() - age) % m_rawPresses.size()];
        if (!press.claimed && press.time == input.time && press.token == input.token) {
            press.claimed = true;
            return press.held;
        }
    }
    return heldNow();
}

HotkeyDecision HotkeyDecider::altKey(AltKey side, const HotkeyInput &input)
{
    bool &down = m_altDown[HotkeyTables::index(side)];
    if (input.grabbed)
        return {};
    if (input.press && (down || input.autorepeat)) {
        down = true; // a held Alt key repeating is still the same press
        return {};
    }
    down = input.press;
    if (!m_heldModifiers.isEmpty()) {
        m_detector.reset();
        return {};
    }
    if (input.press && m_detector.optionDown(side, input.time))
        return {false, HotkeyDecision::Outcome::layerToggle, side, {}};
    return {};
}

void HotkeyDecider::modifierKey(const HotkeyInput &input)
{
    if (input.grabbed || input.autorepeat)
        return;
    if (!input.lockKey) {
        if (input.press)
            m_heldModifiers.insert(input.key);
        else
            m_heldModifiers.remove(input.key);
    }
    m_detector.reset();
}

HotkeyDecision HotkeyDecider::escape(const HotkeyInput &input, const HotkeyTables &tables)
{
    if (!input.grabbed) {
        if (input.press && !input.autorepeat)
            m_detector.keyPressed();
        return {};
    }
    if (input.autorepeat || !tables.escapeArmed)
        return {};
    return {true, HotkeyDecision::Outcome::escapeOffered, AltKey::left, {}};
}

HotkeyDecision HotkeyDecider::chord(const HotkeyInput &input, const HotkeyTables &tables)
{
    if (input.kind != HotkeyInput::Kind::token || input.autorepeat)
        return {};
    const HeldModifiers held = claimHeldAtPress(input);
    if (held.others || !(held.leftAlt || held.rightAlt))
        return {};
    // Both Alt keys held count as the left one.
    const AltKey side = held.rightAlt && !held.leftAlt ? AltKey::right : AltKey::left;
    const std::size_t layer = HotkeyTables::index(side);
    if (tables.panelOnlyTokens.contains(input.token))
        return {};
    const auto binding = tables.layers[layer].constFind(input.token);
    if (binding == tables.layers[layer].constEnd())
        return {};
    if (!tables.forceGlobalChords && tables.layoutSuppressedTokens[layer].contains(input.token))
        return {};
    return {true, HotkeyDecision::Outcome::trigger, side, *binding};
}

} // namespace tavrix
