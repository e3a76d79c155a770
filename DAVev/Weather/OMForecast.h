#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace tavrix {

// The forecast service's answer, decoded strictly: every member named here must be present with
// its type unless it is optional, members not named are ignored, and any violation fails the
// whole answer. Field names are the service's own.
struct OMCurrent {
    QString time; // "yyyy-MM-dd'T'HH:mm", local to the place
    double temperature_2m = 0;
    double relative_humidity_2m = 0;
    double apparent_temperature = 0;
    std::int64_t is_day = 0;
    std::int64_t weather_code = 0;
    double wind_speed_10m = 0;
};

// Parallel arrays: index i of each describes the same hour.
struct OMHourly {
    std::vector<QString> time;
    std::vector<double> temperature_2m;
    std::vector<std::int64_t> weather_code;
    std::vector<std::int64_t> is_day;
    std::optional<std::vector<std::optional<std::int64_t>>> precipitation_probability;
};

// Parallel arrays: index i of each describes the same local day, 0 being today.
struct OMDaily {
    std::vector<QString> time; // "yyyy-MM-dd"
    std::vector<std::int64_t> weather_code;
    std::vector<double> temperature_2m_max;
    std::vector<double> temperature_2m_min;
    std::optional<std::vector<QString>> sunrise;
    std::optional<std::vector<QString>> sunset;
    std::optional<std::vector<std::optional<double>>> uv_index_max;
    std::optional<std::vector<std::optional<std::int64_t>>> precipitation_probability_max;
};

struct OMForecast {
    std::int64_t utc_offset_seconds = 0;
    OMCurrent current;
    OMHourly hourly;
    OMDaily daily;

    // Throws `JsonReader::Error`.
    static OMForecast decode(const QByteArray &body);
};

} // namespace tavrix
