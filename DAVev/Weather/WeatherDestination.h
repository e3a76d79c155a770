#pragma once

#include "DAVev/Weather/SavedPlace.h"

#include <optional>

namespace tavrix {

// One weather page: the device's own location, or a saved place.
class WeatherDestination {
public:
    static WeatherDestination automatic() { return WeatherDestination(std::nullopt); }
    static WeatherDestination saved(SavedPlace place) { return WeatherDestination(std::move(place)); }

    bool isAutomatic() const { return !m_place.has_value(); }
    // The saved place; nothing for the automatic page.
    const std::optional<SavedPlace> &place() const { return m_place; }
    // "auto", or the saved place's key: the cache key of the page.
    QString key() const;

    bool operator==(const WeatherDestination &) const = default;

private:
    explicit WeatherDestination(std::optional<SavedPlace> place) : m_place(std::move(place)) {}

    std::optional<SavedPlace> m_place;
};

} // namespace tavrix
