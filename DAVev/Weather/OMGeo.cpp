#include "DAVev/Weather/OMGeo.h"

#include "DAVev/Core/JsonReader.h"

namespace tavrix {

namespace {

std::optional<QString> optionalText(const JsonReader &object, const char *key)
{
    const auto member = object.optionalMember(key);
    return member ? std::optional(member->string()) : std::nullopt;
}

OMPlace placeOf(const JsonReader &object)
{
    object.expectObject();
    const auto population = object.optionalMember("population");
    return {
        .name = object.member("name").string(),
        .admin1 = optionalText(object, "admin1"),
        .admin2 = optionalText(object, "admin2"),
        .country = optionalText(object, "country"),
        .latitude = object.member("latitude").number(),
        .longitude = object.member("longitude").number(),
        .population = population ? std::optional(population->wholeNumber()) : std::nullopt,
    };
}

} // namespace

OMGeo OMGeo::decode(const QByteArray &body)
{
    const nlohmann::json document = JsonReader::parse(body);
    const JsonReader top(document);
    top.expectObject();
    const auto results = top.optionalMember("results");
    return {results ? std::optional(results->elements(placeOf)) : std::nullopt};
}

} // namespace tavrix
