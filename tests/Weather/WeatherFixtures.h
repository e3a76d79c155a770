#pragma once

#include "tests/Support/TestPaths.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <nlohmann/json.hpp>

namespace tavrix::test {

// A forecast answer with two hours and two days, in UTC, and every member the records name.
inline nlohmann::json smallForecast()
{
    return {
        {"utc_offset_seconds", 0},
        {"current",
         {{"time", "2024-05-01T14:30"}, {"temperature_2m", 21.5}, {"relative_humidity_2m", 60}, {"apparent_temperature", 20.4},
          {"is_day", 1}, {"weather_code", 0}, {"wind_speed_10m", 10.0}}},
        {"hourly",
         {{"time", {"2024-05-01T14:00", "2024-05-01T15:00"}},
          {"temperature_2m", {21.0, 22.0}},
          {"weather_code", {0, 2}},
          {"is_day", {1, 1}},
          {"precipitation_probability", {10, 20}}}},
        {"daily",
         {{"time", {"2024-05-01", "2024-05-02"}},
          {"weather_code", {0, 61}},
          {"temperature_2m_max", {24.0, 20.0}},
          {"temperature_2m_min", {14.0, 12.0}},
          {"sunrise", {"2024-05-01T05:10", "2024-05-02T05:09"}},
          {"sunset", {"2024-05-01T18:40", "2024-05-02T18:41"}},
          {"uv_index_max", {5.5, 3.0}},
          {"precipitation_probability_max", {40, 70}}}},
    };
}

// A whole week's answer in the service's shape: 168 hours from 2024-05-01T00:00 at UTC+8, with
// members the records do not name.
inline QByteArray weekForecast()
{
    QFile file(test::testsDir() + "/Weather/fixtures/forecast-7day.json");
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace tavrix::test
