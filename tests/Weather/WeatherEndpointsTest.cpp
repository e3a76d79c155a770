#include "DAVev/Weather/WeatherEndpoints.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace tavrix;

TEST(WeatherEndpoints, OnlyAnHttpsOriginReplacesAServiceHost)
{
    struct Case {
        const char *value;
        const char *origin; // empty when the value is refused
    } const cases[] = {
        {"https://127.0.0.1:8443", "https://127.0.0.1:8443"},
        {"https://weather.example/", "https://weather.example"},
        {"http://127.0.0.1:8443", ""},
        {"https://weather.example/v1", ""},
        {"https://weather.example?latitude=1", ""},
        {"https://weather.example#top", ""},
        {"https://user:secret@weather.example", ""},
        {"https://", ""},
        {"weather.example", ""},
        {"https://bad host", ""},
    };
    const WeatherEndpoints defaults;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(WeatherEndpoints::origin(QString::fromUtf8(c.value)).toString(), QString::fromUtf8(c.origin));

        qputenv("TAVRIX_WEATHER_BASE", c.value);
        qputenv("TAVRIX_GEOCODING_BASE", c.value);
        test::LogCapture log;
        const WeatherEndpoints endpoints = WeatherEndpoints::fromEnvironment();
        const bool accepted = *c.origin != '\0';
        EXPECT_EQ(endpoints.forecast, accepted ? QUrl(c.origin) : defaults.forecast);
        EXPECT_EQ(endpoints.geocoding, accepted ? QUrl(c.origin) : defaults.geocoding);
        EXPECT_EQ(log.errors().size(), accepted ? 0 : 2) << "one line per refused variable";
    }
    qunsetenv("TAVRIX_WEATHER_BASE");
    qunsetenv("TAVRIX_GEOCODING_BASE");
    EXPECT_EQ(WeatherEndpoints::fromEnvironment().forecast, QUrl("https://api.open-meteo.com"));
    EXPECT_EQ(WeatherEndpoints::fromEnvironment().geocoding, QUrl("https://geocoding-api.open-meteo.com"));
}
