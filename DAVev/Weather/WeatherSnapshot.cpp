#include "DAVev/Weather/WeatherSnapshot.h"

#include "DAVev/Core/JsonReader.h"
#include "DAVev/Weather/OMForecast.h"
#include "DAVev/Weather/WireDateParser.h"

#include <algorithm>
#include <cmath>

namespace tavrix {

namespace {

constexpr int hoursShown = 24;
constexpr double hourLeadSeconds = 1800;

// To the nearest integer, halves away from zero; a value no 64-bit integer holds cannot be shown.
std::int64_t rounded(double value, const QString &path)
{
    constexpr double limit = 9223372036854775808.0; // 2^63
    const double whole = std::round(value);
    if (!(whole >= -limit && whole < limit))
        throw JsonReader::Error(JsonReader::Error::Kind::dataCorrupted, path,
                                QStringLiteral("The value does not fit in a 64-bit integer once rounded."));
    return static_cast<std::int64_t>(whole);
}

QTimeZone zoneOf(std::int64_t offsetSeconds)
{
    constexpr std::int64_t widestOffset = 14 * 3600;
    if (offsetSeconds < -widestOffset || offsetSeconds > widestOffset)
        return QTimeZone::systemTimeZone();
    const QTimeZone zone(static_cast<int>(offsetSeconds));
    return zone.isValid() ? zone : QTimeZone::systemTimeZone();
}

template <typename T>
std::optional<T> firstPresent(const std::optional<std::vector<std::optional<T>>> &values)
{
    return values && !values->empty() ? values->front() : std::nullopt;
}

struct Parsers {
    WireDateParser hour;
    WireDateParser day;
};

std::vector<HourPoint> hoursOf(const OMHourly &hourly, const Parsers &parsers, const QDateTime &now)
{
    const std::size_t count = std::min({hourly.time.size(), hourly.temperature_2m.size(), hourly.weather_code.size(),
                                        hourly.is_day.size()});
    const QDateTime cutoff = now.addSecs(-qint64(hourLeadSeconds));
    std::vector<HourPoint> out;
    for (std::size_t i = 0; i < count && out.size() < hoursShown; ++i) {
        const auto date = parsers.hour.parse(hourly.time[i]);
        if (!date || *date < cutoff)
            continue;
        std::int64_t precip = 0;
        if (hourly.precipitation_probability && hourly.precipitation_probability->size() > i)
            precip = (*hourly.precipitation_probability)[i].value_or(0);
        out.push_back({int(i), *date, rounded(hourly.temperature_2m[i], QStringLiteral("hourly.temperature_2m[%1]").arg(i)),
                       WeatherCondition::from(hourly.weather_code[i], hourly.is_day[i] == 1), precip});
    }
    return out;
}

std::vector<DayPoint> daysOf(const OMDaily &daily, const Parsers &parsers, const QDateTime &now)
{
    const std::size_t count = std::min({daily.time.size(), daily.weather_code.size(), daily.temperature_2m_max.size(),
                                        daily.temperature_2m_min.size()});
    std::vector<DayPoint> out;
    for (std::size_t i = 0; i < count; ++i) {
        out.push_back({int(i), parsers.day.parse(daily.time[i]).value_or(now),
                       rounded(daily.temperature_2m_max[i], QStringLiteral("daily.temperature_2m_max[%1]").arg(i)),
                       rounded(daily.temperature_2m_min[i], QStringLiteral("daily.temperature_2m_min[%1]").arg(i)),
                       WeatherCondition::from(daily.weather_code[i], true)});
    }
    return out;
}

std::optional<QDateTime> firstTime(const std::optional<std::vector<QString>> &texts, const WireDateParser &parser)
{
    return texts && !texts->empty() ? parser.parse(texts->front()) : std::nullopt;
}

} // namespace

WeatherSnapshot WeatherSnapshot::build(const OMForecast &forecast, const QString &place, double clockNow)
{
    const OMCurrent &current = forecast.current;
    const Parsers parsers{WireDateParser("yyyy-MM-dd'T'HH:mm", forecast.utc_offset_seconds),
                          WireDateParser("yyyy-MM-dd", forecast.utc_offset_seconds)};
    const QDateTime now = parsers.hour.parse(current.time)
                              .value_or(QDateTime::fromMSecsSinceEpoch(qint64(clockNow * 1000), QTimeZone::utc()));
    WeatherSnapshot snapshot;
    snapshot.place = place;
    snapshot.timeZone = zoneOf(forecast.utc_offset_seconds);
    snapshot.temp = rounded(current.temperature_2m, QStringLiteral("current.temperature_2m"));
    snapshot.feelsLike = rounded(current.apparent_temperature, QStringLiteral("current.apparent_temperature"));
    snapshot.humidity = rounded(current.relative_humidity_2m, QStringLiteral("current.relative_humidity_2m"));
    snapshot.windKmh = rounded(current.wind_speed_10m, QStringLiteral("current.wind_speed_10m"));
    snapshot.condition = WeatherCondition::from(current.weather_code, current.is_day == 1);
    snapshot.hours = hoursOf(forecast.hourly, parsers, now);
    snapshot.days = daysOf(forecast.daily, parsers, now);
    snapshot.hi = snapshot.days.empty() ? snapshot.temp : snapshot.days.front().hi;
    snapshot.lo = snapshot.days.empty() ? snapshot.temp : snapshot.days.front().lo;
    snapshot.precipToday = firstPresent(forecast.daily.precipitation_probability_max).value_or(0);
    snapshot.uvMax = rounded(firstPresent(forecast.daily.uv_index_max).value_or(0), QStringLiteral("daily.uv_index_max[0]"));
    snapshot.sunrise = firstTime(forecast.daily.sunrise, parsers.hour);
    snapshot.sunset = firstTime(forecast.daily.sunset, parsers.hour);
    return snapshot;
}

} // namespace tavrix
