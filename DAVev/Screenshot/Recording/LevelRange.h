#pragma once

namespace tavrix::LevelRange {

// A sound level as the views draw it: 0 to 1, with a negative level or one that is not a
// number counting as 0.
double held(double level);

} // namespace tavrix::LevelRange
