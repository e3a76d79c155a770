#include "DAVev/Weather/SavedPlace.h"

#include "DAVev/Core/CNumber.h"
#include "Platform/Files/Utf8.h"

#include <nlohmann/json.hpp>

namespace tavrix {

QString SavedPlace::key() const
{
    return CNumber::fixed(latitude, 3) + QLatin1Char(',') + CNumber::fixed(longitude, 3);
}

nlohmann::json SavedPlace::toJson() const
{
    return {{"name", name.toStdString()}, {"latitude", latitude}, {"longitude", longitude}};
}

std::optional<SavedPlace> SavedPlace::fromJson(const nlohmann::json &value)
{
    if (!value.is_object())
        return std::nullopt;
    const auto name = value.find("name");
    const auto latitude = value.find("latitude");
    const auto longitude = value.find("longitude");
    if (name == value.end() || latitude == value.end() || longitude == value.end() || !name->is_string()
        || !latitude->is_number() || !longitude->is_number())
        return std::nullopt;
    return SavedPlace{platform::Utf8::text(name->get_ref<const std::string &>()), latitude->get<double>(), longitude->get<double>()};
}

} // namespace tavrix
