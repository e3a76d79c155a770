#include "DAVev/Weather/WeatherCondition.h"

namespace tavrix {

namespace {

WxCategory categoryOf(std::int64_t code)
{
    switch (code) {
    case 0:
    case 1:
        return WxCategory::clear;
    case 2:
        return WxCategory::partly;
    case 45:
    case 48:
        return WxCategory::fog;
    case 51:
    case 53:
    case 55:
    case 56:
    case 57:
        return WxCategory::drizzle;
    case 61:
    case 63:
    case 65:
    case 66:
    case 67:
    case 80:
    case 81:
    case 82:
        return WxCategory::rain;
    case 71:
    case 73:
    case 75:
    case 77:
    case 85:
    case 86:
        return WxCategory::snow;
    case 95:
    case 96:
    case 99:
        return WxCategory::storm;
    default:
        return WxCategory::cloudy;
    }
}

} // namespace

WeatherCondition WeatherCondition::from(std::int64_t code, bool isDay)
{
    return {categoryOf(code), isDay};
}

QString WeatherCondition::nameKey() const
{
    switch (category) {
    case WxCategory::clear: return QStringLiteral("weather.cond.clear");
    case WxCategory::partly: return QStringLiteral("weather.cond.partly");
    case WxCategory::cloudy: break;
    case WxCategory::fog: return QStringLiteral("weather.cond.fog");
    case WxCategory::drizzle: return QStringLiteral("weather.cond.drizzle");
    case WxCategory::rain: return QStringLiteral("weather.cond.rain");
    case WxCategory::snow: return QStringLiteral("weather.cond.snow");
    case WxCategory::storm: return QStringLiteral("weather.cond.storm");
    }
    return QStringLiteral("weather.cond.cloudy");
}

QString WeatherCondition::symbol() const
{
    switch (category) {
    case WxCategory::clear: return isDay ? QStringLiteral("sun.max.fill") : QStringLiteral("moon.stars.fill");
    case WxCategory::partly: return isDay ? QStringLiteral("cloud.sun.fill") : QStringLiteral("cloud.moon.fill");
    case WxCategory::cloudy: break;
    case WxCategory::fog: return QStringLiteral("cloud.fog.fill");
    case WxCategory::drizzle: return QStringLiteral("cloud.drizzle.fill");
    case WxCategory::rain: return QStringLiteral("cloud.rain.fill");
    case WxCategory::snow: return QStringLiteral("cloud.snow.fill");
    case WxCategory::storm: return QStringLiteral("cloud.bolt.rain.fill");
    }
    return QStringLiteral("cloud.fill");
}

} // namespace tavrix
