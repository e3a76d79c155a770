#include "DAVev/Weather/OMForecast.h"

#include "DAVev/Core/JsonReader.h"

namespace tavrix {

namespace {

QString text(const JsonReader &value)
{
    return value.string();
}

double number(const JsonReader &value)
{
    return value.number();
}

std::int64_t whole(const JsonReader &value)
{
    return value.wholeNumber();
}

std::optional<double> nullableNumber(const JsonReader &value)
{
    return value.isNull() ? std::nullopt : std::optional(value.number());
}

std::optional<std::int64_t> nullableWhole(const JsonReader &value)
{
    return value.isNull() ? std::nullopt : std::optional(value.wholeNumber());
}

// An optional array: absent or null reads as absent.
template <typename Read>
auto optionalElements(const JsonReader &object, const char *key, Read read)
{
    const auto member = object.optionalMember(key);
    return member ? std::optional(member->elements(read)) : std::nullopt;
}

OMCurrent currentOf(const JsonReader &object)
{
    object.expectObject();
    return {
        .time = object.member("time").string(),
        .temperature_2m = object.member("temperature_2m").number(),
        .relative_humidity_2m = object.member("relative_humidity_2m").number(),
        .apparent_temperature = object.member("apparent_temperature").number(),
        .is_day = object.member("is_day").wholeNumber(),
        .weather_code = object.member("weather_code").wholeNumber(),
        .wind_speed_10m = object.member("wind_speed_10m").number(),
    };
}

OMHourly hourlyOf(const JsonReader &object)
{
    object.expectObject();
    return {
        .time = object.member("time").elements(text),
        .temperature_2m = object.member("temperature_2m").elements(number),
        .weather_code = object.member("weather_code").elements(whole),
        .is_day = object.member("is_day").elements(whole),
        .precipitation_probability = optionalElements(object, "precipitation_probability", nullableWhole),
    };
}

OMDaily dailyOf(const JsonReader &object)
{
    object.expectObject();
    return {
        .time = object.member("time").elements(text),
        .weather_code = object.member("weather_code").elements(whole),
        .temperature_2m_max = object.member("temperature_2m_max").elements(number),
        .temperature_2m_min = object.member("temperature_2m_min").elements(number),
        .sunrise = optionalElements(object, "sunrise", text),
        .sunset = optionalElements(object, "sunset", text),
        .uv_index_max = optionalElements(object, "uv_index_max", nullableNumber),
        .precipitation_probability_max = optionalElements(object, "precipitation_probability_max", nullableWhole),
    };
}

} // namespace

OMForecast OMForecast::decode(const QByteArray &body)
{
    const nlohmann::json document = JsonReader::parse(body);
    const JsonReader top(document);
    top.expectObject();
    return {
        .utc_offset_seconds = top.member("utc_offset_seconds").wholeNumber(),
        .current = currentOf(top.member("current")),
        .hourly = hourlyOf(top.member("hourly")),
        .daily = dailyOf(top.member("daily")),
    };
}

} // namespace tavrix
