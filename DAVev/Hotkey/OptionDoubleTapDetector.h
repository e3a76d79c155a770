#pragma once

#include "Platform/Input/KeymapSnapshot.h"

#include <cstdint>
#include <optional>

namespace tavrix {

// Press, release, press of one Alt key within the window, with no other key in between.
// Times are X server milliseconds, which wrap; a press that seems earlier never pairs.
class OptionDoubleTapDetector {
public:
    static constexpr std::uint32_t windowMs = 300;

    // Whether this press completes a double tap.
    bool optionDown(platform::AltKey side, std::uint32_t timeMs);
    void keyPressed() { m_keyPressedSinceOption = true; }
    void reset();

private:
    struct Press {
        platform::AltKey side;
        std::uint32_t timeMs;
    };
    std::optional<Press> m_lastDown;
    bool m_keyPressedSinceOption = false;
};

} // namespace tavrix
