#pragma once

#include <QString>

#include <cstdint>

namespace tavrix {

enum class WxCategory { clear, partly, cloudy, fog, drizzle, rain, snow, storm };

// The kind of weather at a place and moment, from the WMO code the forecast service reports.
struct WeatherCondition {
    WxCategory category = WxCategory::cloudy;
    // Chooses the symbol of clear and partly cloudy skies.
    bool isDay = true;

    bool operator==(const WeatherCondition &) const = default;

    // Codes the table does not name, negative ones and those above 99 are cloudy.
    static WeatherCondition from(std::int64_t code, bool isDay);
    // "weather.cond." + the category: the same by day and by night.
    QString nameKey() const;
    // The symbol drawn for the condition.
    QString symbol() const;
};

} // namespace tavrix
