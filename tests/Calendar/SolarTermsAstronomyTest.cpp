#include "DAVev/Calendar/DeltaT.h"
#include "DAVev/Calendar/SolarTerms.h"
#include "tests/Calendar/Ephemeris.h"

#include <erfa.h>
#include <erfam.h>
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

using tavrix::SolarTerms;
using tavrix::test::apparentLongitude;

namespace {

// Seconds from civil time to TT: UT before 1972, UTC with its leap seconds since then (held at
// the last known count for later years, leap seconds being due to end).
double ttMinusCivil(int year, int month)
{
    if (year < 1972)
        return tavrix::DeltaT::seconds(year + (month - 0.5) / 12);
    double leapSeconds = 0;
    eraDat(year, month, 1, 0.0, &leapSeconds);
    return 32.184 + leapSeconds;
}

struct BeijingTime {
    int year;
    int month;
    int day;
    double secondsFromMidnight;
};

// The moment the sun reaches the term's longitude (小寒 at 285°, 15° apart), in UTC+8.
BeijingTime termMoment(int year, int index)
{
    const double target = eraAnp((285.0 + 15.0 * index) * ERFA_DD2R);
    double start = 0;
    double tt = 0;
    eraCal2jd(year, index / 2 + 1, index % 2 == 0 ? 6 : 21, &start, &tt);
    tt += start;
    for (int i = 0; i < 20; ++i) {
        const double step = eraAnpm(target - apparentLongitude(tt)) / (ERFA_D2PI / 365.2422);
        tt += step;
        if (std::fabs(step) < 1e-9)
            break;
    }
    const double beijing = tt - ttMinusCivil(year, index / 2 + 1) / ERFA_DAYSEC + 8.0 / 24.0;
    BeijingTime time{};
    double fraction = 0;
    eraJd2cal(ERFA_DJM0, beijing - ERFA_DJM0, &time.year, &time.month, &time.day, &fraction);
    time.secondsFromMidnight = fraction * ERFA_DAYSEC;
    return time;
}

} // namespace

TEST(SolarTermsAstronomy, EveryTermFrom1900To2100FallsOnTheDayTheSunReachesIt)
{
    // Streams, not chains of string additions: GCC 12 at -O3 warns falsely about those.
    std::ostringstream wrong;
    std::ostringstream closeToMidnight;
    for (int year = 1900; year <= 2100; ++year) {
        for (int index = 0; index < 24; ++index) {
            const BeijingTime moment = termMoment(year, index);
            ASSERT_EQ(moment.year, year);
            ASSERT_EQ(moment.month, index / 2 + 1) << year << " term " << index;
            const int computed = SolarTerms::dayOfTerm(year, index);
            if (computed != moment.day)
                wrong << '{' << year << ", " << index << ", " << moment.day - computed << "},\n";
            const double margin = std::min(moment.secondsFromMidnight, ERFA_DAYSEC - moment.secondsFromMidnight);
            if (margin < 300)
                closeToMidnight << year << '-' << index << ' ' << moment.secondsFromMidnight << '\n';
        }
    }
    if (qEnvironmentVariableIsSet("TAVRIX_PRINT_TERM_MARGINS"))
        std::printf("terms within 5 minutes of midnight:\n%s", closeToMidnight.str().c_str());
    EXPECT_TRUE(wrong.str().empty()) << "days off (year, index, correction):\n" << wrong.str();
}

// Two days the formula alone gets wrong.
TEST(SolarTermsAstronomy, KnownMisses)
{
    EXPECT_EQ(SolarTerms::dayOfTerm(2019, 0), 5);
    EXPECT_EQ(SolarTerms::dayOfTerm(1950, 5), 21);
}
