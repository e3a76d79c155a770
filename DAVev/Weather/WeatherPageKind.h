#pragma once

#include "DAVev/Weather/CityWeather.h"

namespace tavrix {

// What a weather page shows for its cache entry.
enum class WeatherPageKind { forecast, needsCity, failure, loading };

// Data wins whatever the phase, so a failed refresh keeps the last forecast on screen.
inline WeatherPageKind weatherPageKind(const CityWeather &entry)
{
    if (entry.snapshot)
        return WeatherPageKind::forecast;
    switch (entry.phase) {
    case CityWeather::Phase::needsCity: return WeatherPageKind::needsCity;
    case CityWeather::Phase::failed: return WeatherPageKind::failure;
    case CityWeather::Phase::idle:
    case CityWeather::Phase::loading:
    case CityWeather::Phase::ready: break;
    }
    return WeatherPageKind::loading;
}

} // namespace tavrix
