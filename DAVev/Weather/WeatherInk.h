#pragma once

#include "DAVev/Weather/WeatherCondition.h"

#include <QColor>

#include <cstdint>
#include <utility>

namespace tavrix {

// The weather panel's own colours: the head's gradient by condition and the temperature
// colour of the range bars.
class WeatherInk {
public:
    // Top-leading colour, then bottom-trailing colour; only clear and partly cloudy skies
    // differ by night.
    static std::pair<QColor, QColor> headGradient(const WeatherCondition &condition);
    // Blue at the week's low, orange at its high, the middle colour when the week has no
    // range. Computed in double precision: the snapshot's integers may lie far apart.
    static QColor tempColor(std::int64_t t, std::int64_t lo, std::int64_t hi);
};

} // namespace tavrix
