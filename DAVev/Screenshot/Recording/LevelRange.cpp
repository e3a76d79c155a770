#include "DAVev/Screenshot/Recording/LevelRange.h"

#include <algorithm>
#include <cmath>

namespace tavrix::LevelRange {

double held(double level)
{
    return std::isnan(level) ? 0 : std::clamp(level, 0.0, 1.0);
}

} // namespace tavrix::LevelRange
