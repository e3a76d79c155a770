#include "DAVev/Hotkey/OptionDoubleTapDetector.h"

namespace tavrix {

bool OptionDoubleTapDetector::optionDown(platform::AltKey side, std::uint32_t timeMs)
{
    // Unsigned arithmetic: a press before the last one gives a huge gap, not a negative one.
    const bool completes = m_lastDown && m_lastDown->side == side && timeMs - m_lastDown->timeMs < windowMs
        && !m_keyPressedSinceOption;
    if (completes)
        m_lastDown.reset();
    else
        m_lastDown = Press{side, timeMs};
    m_keyPressedSinceOption = false;
    return completes;
}

void OptionDoubleTapDetector::reset()
{
    m_lastDown.reset();
    m_keyPressedSinceOption = false;
}

} // namespace tavrix
