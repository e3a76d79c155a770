#pragma once

#include "DAVev/Weather/WeatherSnapshot.h"

#include <QString>

#include <optional>

namespace tavrix {

// The weather service's cache entry of one page.
struct CityWeather {
    enum class Phase {
        failed,    // a forecast failed and there was no snapshot: `failure` says why
        idle,      // nothing asked yet
        loading,   // a load the page shows started
        ready,     // a forecast arrived
        needsCity, // the device's position was refused or unavailable and there was no snapshot
    };

    // The last forecast that arrived; kept across later failures.
    std::optional<WeatherSnapshot> snapshot;
    // When `snapshot` arrived, by the local clock (seconds since 1970).
    std::optional<double> updatedAt;
    Phase phase = Phase::idle;
    // The text shown in the `failed` phase, in the language of the moment it failed.
    QString failure;
    // The automatic page only: the last position request was refused.
    bool locationDenied = false;
    // The automatic page only: the computer has no location service to ask.
    bool locationServiceMissing = false;

    static CityWeather empty() { return {}; }
};

} // namespace tavrix
