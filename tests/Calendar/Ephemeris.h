#pragma once

#include <erfa.h>
#include <erfam.h>

#include <cmath>

namespace tavrix::test {

// Geocentric ecliptic longitude (true equinox of date) of a GCRS position at a TT Julian date.
inline double eclipticLongitude(double tt, double position[3])
{
    double toEcliptic[3][3];
    eraEcm06(ERFA_DJ00, tt - ERFA_DJ00, toEcliptic);
    double ecliptic[3];
    eraRxp(toEcliptic, position, ecliptic);
    double dpsi = 0;
    double deps = 0;
    eraNut00b(ERFA_DJ00, tt - ERFA_DJ00, &dpsi, &deps);
    return eraAnp(std::atan2(ecliptic[1], ecliptic[0]) + dpsi);
}

// The sun's apparent geocentric ecliptic longitude (true equinox of date) at a TT Julian date.
inline double apparentLongitude(double tt)
{
    double heliocentric[2][3];
    double barycentric[2][3];
    eraEpv00(ERFA_DJ00, tt - ERFA_DJ00, heliocentric, barycentric);
    double sun[3];
    eraSxp(-1.0, heliocentric[0], sun);
    const double aberration = -20.4898 * ERFA_DAS2R / eraPm(sun);
    return eraAnp(eclipticLongitude(tt, sun) + aberration);
}

// The moon's geocentric ecliptic longitude (true equinox of date) at a TT Julian date.
inline double moonLongitude(double tt)
{
    double moon[2][3];
    eraMoon98(ERFA_DJ00, tt - ERFA_DJ00, moon);
    return eclipticLongitude(tt, moon[0]);
}

} // namespace tavrix::test
