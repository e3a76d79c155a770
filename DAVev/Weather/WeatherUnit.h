#pragma once

#include "DAVev/Core/RawEnum.h"

#include <QString>

#include <functional>

namespace tavrix {

// The temperature unit the user chose; `automatic` follows the region of the measurement locale.
enum class WeatherUnit { automatic, celsius, fahrenheit };

template <>
struct RawValues<WeatherUnit> {
    static constexpr std::array<std::pair<WeatherUnit, const char *>, 3> cases{{
        {WeatherUnit::automatic, "auto"},
        {WeatherUnit::celsius, "celsius"},
        {WeatherUnit::fahrenheit, "fahrenheit"},
    }};
};

namespace weatherUnit {

// "weather.unit." + raw value.
QString nameKey(WeatherUnit unit);
// `automatic` asks the region of `measurementLocale` (a POSIX locale name) at each call.
bool isFahrenheit(WeatherUnit unit, const QString &measurementLocale);
// LC_ALL, then LC_MEASUREMENT, then LANG.
QString systemMeasurementLocale();

} // namespace weatherUnit

} // namespace tavrix
