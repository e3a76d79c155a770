#pragma once

#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>

namespace tavrix {

// A place the user saved for the weather, as picked in the city search.
struct SavedPlace {
    QString name;
    double latitude = 0;
    double longitude = 0;

    bool operator==(const SavedPlace &) const = default;

    // "%.3f,%.3f" of latitude and longitude: places with equal keys are the same place.
    QString key() const;

    // {"latitude","longitude","name"}.
    nlohmann::json toJson() const;
    // Needs a string "name" and numbers "latitude" and "longitude"; other members are ignored.
    static std::optional<SavedPlace> fromJson(const nlohmann::json &value);
};

} // namespace tavrix
