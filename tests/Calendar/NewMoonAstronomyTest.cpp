#include "DAVev/Calendar/NewMoon.h"
#include "tests/Calendar/Ephemeris.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using tavrix::NewMoon;
using tavrix::test::apparentLongitude;
using tavrix::test::moonLongitude;

namespace {

// The TT moment near `tt` when the moon's longitude reaches the sun's, from ERFA's ephemerides.
double conjunction(double tt)
{
    for (int i = 0; i < 20; ++i) {
        const double step = eraAnpm(moonLongitude(tt) - apparentLongitude(tt)) / (ERFA_D2PI / 29.530588861);
        tt -= step;
        if (std::fabs(step) < 1e-9)
            break;
    }
    return tt;
}

} // namespace

TEST(NewMoonAstronomy, EveryNewMoonFrom1900To2100IsWithinAMinuteOfTheEphemeris)
{
    double worst = 0;
    int worstLunation = 0;
    const int first = NewMoon::lunationNear(2415020.5); // 1900-01-01
    const int last = NewMoon::lunationNear(2488069.5);  // 2100-01-01
    for (int k = first; k <= last; ++k) {
        const double series = NewMoon::julianEphemerisDay(k);
        const double seconds = std::fabs(conjunction(series) - series) * ERFA_DAYSEC;
        if (seconds > worst) {
            worst = seconds;
            worstLunation = k;
        }
    }
    EXPECT_LT(worst, 60) << "lunation " << worstLunation;
}

TEST(NewMoonAstronomy, TheWorkedExampleOfTheSeries)
{
    // The new moon of February 1977: 18 February, 3:37:42 TD.
    EXPECT_NEAR(NewMoon::julianEphemerisDay(-283), 2443192.65118, 0.00001);
    EXPECT_EQ(NewMoon::lunationNear(2443192.6), -283);
}
