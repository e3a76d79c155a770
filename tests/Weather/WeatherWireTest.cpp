#include "DAVev/Core/JsonReader.h"
#include "DAVev/Weather/OMForecast.h"
#include "DAVev/Weather/OMGeo.h"
#include "DAVev/Weather/WeatherCondition.h"
#include "tests/Weather/WeatherFixtures.h"

#include <gtest/gtest.h>

using namespace tavrix;
using nlohmann::json;
using test::smallForecast;

namespace {

bool decodes(const json &document)
{
    try {
        OMForecast::decode(QByteArray::fromStdString(document.dump()));
        return true;
    } catch (const JsonReader::Error &) {
        return false;
    }
}

} // namespace

TEST(WeatherWire, ForecastMembersAreCheckedStrictlyAndUnknownOnesIgnored)
{
    struct Case {
        const char *label;
        void (*change)(json &);
        bool decodes;
    } const cases[] = {
        {"as it is", [](json &) {}, true},
        {"unknown members at every level",
         [](json &d) {
             d["generationtime_ms"] = 0.2;
             d["current"]["interval"] = 900;
             d["hourly"]["rain"] = json::array({nullptr});
             d["daily"]["units"] = json::object();
         },
         true},
        {"hourly without precipitation", [](json &d) { d["hourly"].erase("precipitation_probability"); }, true},
        {"hourly precipitation null", [](json &d) { d["hourly"]["precipitation_probability"] = nullptr; }, true},
        {"null hourly precipitation elements", [](json &d) { d["hourly"]["precipitation_probability"] = {nullptr, 20}; }, true},
        {"a null hourly temperature", [](json &d) { d["hourly"]["temperature_2m"][1] = nullptr; }, false},
        {"no utc_offset_seconds", [](json &d) { d.erase("utc_offset_seconds"); }, false},
        {"null utc_offset_seconds", [](json &d) { d["utc_offset_seconds"] = nullptr; }, false},
        {"daily without the optional arrays",
         [](json &d) {
             for (const char *key : {"sunrise", "sunset", "uv_index_max", "precipitation_probability_max"})
                 d["daily"].erase(key);
         },
         true},
        {"a null sunrise element", [](json &d) { d["daily"]["sunrise"][0] = nullptr; }, false},
        {"a null uv element", [](json &d) { d["daily"]["uv_index_max"][0] = nullptr; }, true},
        {"integer 3.0", [](json &d) { d["current"]["weather_code"] = 3.0; }, true},
        {"integer 3.5", [](json &d) { d["current"]["weather_code"] = 3.5; }, false},
        {"integer 2^63", [](json &d) { d["current"]["is_day"] = 9223372036854775808ULL; }, false},
        {"integer 1e19 as a double", [](json &d) { d["utc_offset_seconds"] = 1e19; }, false},
        {"integer -2^63", [](json &d) { d["current"]["is_day"] = std::numeric_limits<std::int64_t>::min(); }, true},
        {"a string for a number", [](json &d) { d["current"]["temperature_2m"] = "21"; }, false},
        {"no current", [](json &d) { d.erase("current"); }, false},
        {"current is an array", [](json &d) { d["current"] = json::array(); }, false},
        {"hourly times hold a number", [](json &d) { d["hourly"]["time"][0] = 5; }, false},
    };
    for (const Case &c : cases) {
        json document = smallForecast();
        c.change(document);
        EXPECT_EQ(decodes(document), c.decodes) << c.label;
    }
    EXPECT_THROW(OMForecast::decode("not json"), JsonReader::Error);
    EXPECT_THROW(OMForecast::decode("[]"), JsonReader::Error);
}

TEST(WeatherWire, DecodedForecastKeepsItsValuesAndGaps)
{
    json document = smallForecast();
    document["hourly"].erase("precipitation_probability");
    document["daily"].erase("sunset");
    document["daily"]["uv_index_max"] = {nullptr, 3.5};
    document["current"]["weather_code"] = 3.0;
    const OMForecast forecast = OMForecast::decode(QByteArray::fromStdString(document.dump()));
    EXPECT_EQ(forecast.utc_offset_seconds, 0);
    EXPECT_EQ(forecast.current.weather_code, 3);
    EXPECT_FALSE(forecast.hourly.precipitation_probability.has_value());
    EXPECT_FALSE(forecast.daily.sunset.has_value());
    ASSERT_TRUE(forecast.daily.sunrise.has_value());
    EXPECT_EQ(forecast.daily.uv_index_max, (std::vector<std::optional<double>>{std::nullopt, 3.5}));
    EXPECT_EQ(forecast.hourly.time.size(), forecast.hourly.temperature_2m.size());
}

TEST(WeatherWire, GeocodingResultsAreOptionalButEachMatchIsStrict)
{
    struct Case {
        const char *body;
        std::optional<std::size_t> results; // nothing: the answer fails
    } const cases[] = {
        {R"({"generationtime_ms":0.5})", 0},
        {R"({"results":null})", 0},
        {R"({"results":[{"name":"Lyon","latitude":45.75,"longitude":4.85}]})", 1},
        {R"({"results":[{"name":"Lyon","latitude":45.75,"longitude":4.85,"admin1":null,"population":null,"id":3}]})", 1},
        {R"({"results":[{"name":"Lyon","longitude":4.85}]})", std::nullopt},
        {R"({"results":[{"name":"A","latitude":1,"longitude":2},{"name":"B","longitude":2}]})", std::nullopt},
        {R"({"results":[{"name":"Lyon","latitude":45.75,"longitude":4.85,"population":1.5}]})", std::nullopt},
        {R"({"results":[null]})", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.body);
        try {
            const OMGeo geo = OMGeo::decode(c.body);
            ASSERT_TRUE(c.results.has_value()) << "should have failed";
            EXPECT_EQ(geo.results.value_or(std::vector<OMPlace>{}).size(), *c.results);
        } catch (const JsonReader::Error &) {
            EXPECT_FALSE(c.results.has_value());
        }
    }
    const OMGeo geo = OMGeo::decode(R"({"results":[{"name":"Lyon","latitude":45.75,"longitude":4.85,"admin1":"Auvergne",
                                        "country":"France","population":522969}]})");
    const OMPlace &lyon = geo.results->front();
    EXPECT_EQ(lyon.admin1, QString("Auvergne"));
    EXPECT_FALSE(lyon.admin2.has_value());
    EXPECT_EQ(lyon.population, 522969);
}

TEST(WeatherCondition, CodesMapToCategoriesAndSymbols)
{
    struct Case {
        std::int64_t code;
        WxCategory category;
        const char *daySymbol;
        const char *nightSymbol;
    } const cases[] = {
        {0, WxCategory::clear, "sun.max.fill", "moon.stars.fill"},
        {1, WxCategory::clear, "sun.max.fill", "moon.stars.fill"},
        {2, WxCategory::partly, "cloud.sun.fill", "cloud.moon.fill"},
        {3, WxCategory::cloudy, "cloud.fill", "cloud.fill"},
        {4, WxCategory::cloudy, "cloud.fill", "cloud.fill"},
        {50, WxCategory::cloudy, "cloud.fill", "cloud.fill"},
        {100, WxCategory::cloudy, "cloud.fill", "cloud.fill"},
        {-1, WxCategory::cloudy, "cloud.fill", "cloud.fill"},
        {45, WxCategory::fog, "cloud.fog.fill", "cloud.fog.fill"},
        {56, WxCategory::drizzle, "cloud.drizzle.fill", "cloud.drizzle.fill"},
        {82, WxCategory::rain, "cloud.rain.fill", "cloud.rain.fill"},
        {86, WxCategory::snow, "cloud.snow.fill", "cloud.snow.fill"},
        {95, WxCategory::storm, "cloud.bolt.rain.fill", "cloud.bolt.rain.fill"},
        {99, WxCategory::storm, "cloud.bolt.rain.fill", "cloud.bolt.rain.fill"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        const WeatherCondition day = WeatherCondition::from(c.code, true);
        const WeatherCondition night = WeatherCondition::from(c.code, false);
        EXPECT_EQ(day.category, c.category);
        EXPECT_FALSE(night.isDay);
        EXPECT_EQ(day.symbol(), c.daySymbol);
        EXPECT_EQ(night.symbol(), c.nightSymbol);
        EXPECT_EQ(day.nameKey(), night.nameKey());
    }
    EXPECT_EQ(WeatherCondition::from(1, false).nameKey(), "weather.cond.clear");
    EXPECT_EQ(WeatherCondition::from(3, true).nameKey(), "weather.cond.cloudy");
}
