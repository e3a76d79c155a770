#pragma once

namespace tavrix {

// Moments of new moon from the mean lunation and its periodic terms (Meeus, Astronomical
// Algorithms, chapter 49): within about 20 seconds of the true moment in 1900-2100.
class NewMoon {
public:
    // The new moon of lunation k as a Julian Ephemeris Day (TT); k = 0 is the new moon of
    // 6 January 2000, negative numbers count back.
    static double julianEphemerisDay(int lunation);
    // The lunation whose mean moment is nearest to the Julian day.
    static int lunationNear(double julianDay);
};

} // namespace tavrix
