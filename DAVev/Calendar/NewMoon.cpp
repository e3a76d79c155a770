#include "DAVev/Calendar/NewMoon.h"

#include <array>
#include <cmath>
#include <numbers>

namespace tavrix {

namespace {

constexpr double meanEpoch = 2451550.09766;
constexpr double synodicMonth = 29.530588861;

double radians(double degrees)
{
    return degrees * std::numbers::pi / 180;
}

// One periodic term: coefficient × E^ePower × sin(m·M + mp·M′ + f·F + o·Ω).
struct Term {
    double coefficient;
    int ePower;
    int m;
    int mp;
    int f;
    int o;
};

constexpr std::array<Term, 25> terms{{
    {-0.40720, 0, 0, 1, 0, 0}, {0.17241, 1, 1, 0, 0, 0},  {0.01608, 0, 0, 2, 0, 0},  {0.01039, 0, 0, 0, 2, 0},
    {0.00739, 1, -1, 1, 0, 0}, {-0.00514, 1, 1, 1, 0, 0}, {0.00208, 2, 2, 0, 0, 0},  {-0.00111, 0, 0, 1, -2, 0},
    {-0.00057, 0, 0, 1, 2, 0}, {0.00056, 1, 1, 2, 0, 0},  {-0.00042, 0, 0, 3, 0, 0}, {0.00042, 1, 1, 0, 2, 0},
    {0.00038, 1, 1, 0, -2, 0}, {-0.00024, 1, -1, 2, 0, 0}, {-0.00017, 0, 0, 0, 0, 1}, {-0.00007, 0, 2, 1, 0, 0},
    {0.00004, 0, 0, 2, -2, 0}, {0.00004, 0, 3, 0, 0, 0},  {0.00003, 0, 1, 1, -2, 0}, {0.00003, 0, 0, 2, 2, 0},
    {-0.00003, 0, 1, 1, 2, 0}, {0.00003, 0, -1, 1, 2, 0}, {-0.00002, 0, -1, 1, -2, 0}, {-0.00002, 0, 1, 3, 0, 0},
    {0.00002, 0, 0, 4, 0, 0},
}};

// The planetary arguments: coefficient × sin(base + rate·k), the first with a T² term too.
struct Planetary {
    double coefficient;
    double base;
    double rate;
};

constexpr std::array<Planetary, 14> planetary{{
    {0.000325, 299.77, 0.107408}, {0.000165, 251.88, 0.016321}, {0.000164, 251.83, 26.651886},
    {0.000126, 349.42, 36.412478}, {0.000110, 84.66, 18.206239}, {0.000062, 141.74, 53.303771},
    {0.000060, 207.14, 2.453732}, {0.000056, 154.84, 7.306860}, {0.000047, 34.52, 27.261239},
    {0.000042, 207.19, 0.121824}, {0.000040, 291.34, 1.844379}, {0.000037, 161.72, 24.198154},
    {0.000035, 239.56, 25.513099}, {0.000023, 331.55, 3.592518},
}};

} // namespace

double NewMoon::julianEphemerisDay(int lunation)
{
    const double k = lunation;
    const double t = k / 1236.85;
    const double t2 = t * t;
    const double t3 = t2 * t;
    const double t4 = t3 * t;
    const double mean = meanEpoch + synodicMonth * k + 0.00015437 * t2 - 0.000000150 * t3 + 0.00000000073 * t4;

    const double e = 1 - 0.002516 * t - 0.0000074 * t2;
    const double sunAnomaly = radians(2.5534 + 29.10535670 * k - 0.0000014 * t2 - 0.00000011 * t3);
    const double moonAnomaly = radians(201.5643 + 385.81693528 * k + 0.0107582 * t2 + 0.00001238 * t3 - 0.000000058 * t4);
    const double latitude = radians(160.7108 + 390.67050284 * k - 0.0016118 * t2 - 0.00000227 * t3 + 0.000000011 * t4);
    const double node = radians(124.7746 - 1.56375588 * k + 0.0020672 * t2 + 0.00000215 * t3);

    double correction = 0;
    for (const Term &term : terms) {
        const double argument = term.m * sunAnomaly + term.mp * moonAnomaly + term.f * latitude + term.o * node;
        correction += term.coefficient * std::pow(e, term.ePower) * std::sin(argument);
    }
    for (size_t i = 0; i < planetary.size(); ++i) {
        const Planetary &p = planetary[i];
        const double quadratic = i == 0 ? -0.009173 * t2 : 0;
        correction += p.coefficient * std::sin(radians(p.base + p.rate * k + quadratic));
    }
    return mean + correction;
}

int NewMoon::lunationNear(double julianDay)
{
    return static_cast<int>(std::lround((julianDay - meanEpoch) / synodicMonth));
}

} // namespace tavrix
