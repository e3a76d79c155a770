#pragma once

#include "DAVev/Weather/WeatherCondition.h"

#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <cstdint>
#include <optional>
#include <vector>

namespace tavrix {

struct OMForecast;

struct HourPoint {
    int id = 0; // index in the answer's hourly arrays
    QDateTime date;
    std::int64_t temp = 0;
    WeatherCondition condition;
    std::int64_t precip = 0; // percent; 0 when not reported
};

struct DayPoint {
    int id = 0; // index in the answer's daily arrays, 0 = today
    QDateTime date; // local midnight in the snapshot's zone
    std::int64_t hi = 0;
    std::int64_t lo = 0;
    WeatherCondition condition;
};

// Everything the weather panel shows for one place, all temperatures in the unit the forecast
// was asked in. Kept in memory only.
struct WeatherSnapshot {
    QString place;
    QTimeZone timeZone;
    std::int64_t temp = 0;
    std::int64_t feelsLike = 0;
    std::int64_t humidity = 0;
    std::int64_t windKmh = 0; // mph when the forecast was asked in Fahrenheit
    std::int64_t hi = 0;
    std::int64_t lo = 0;
    std::int64_t precipToday = 0;
    std::int64_t uvMax = 0;
    std::optional<QDateTime> sunrise;
    std::optional<QDateTime> sunset;
    WeatherCondition condition;
    std::vector<HourPoint> hours; // up to 24 from about now
    std::vector<DayPoint> days;   // today first

    // The snapshot of a decoded forecast; `clockNow` (seconds since 1970) stands in for an
    // unreadable observation time. A value that rounds beyond a 64-bit integer throws
    // `JsonReader::Error`, like any other answer that cannot be read.
    static WeatherSnapshot build(const OMForecast &forecast, const QString &place, double clockNow);
};

} // namespace tavrix
