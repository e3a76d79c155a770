#include "DAVev/Weather/WeatherUnit.h"

#include "DAVev/Core/SystemLocale.h"

#include <QStringList>

namespace tavrix::weatherUnit {

QString nameKey(WeatherUnit unit)
{
    return QStringLiteral("weather.unit.") + rawValue(unit);
}

bool isFahrenheit(WeatherUnit unit, const QString &measurementLocale)
{
    switch (unit) {
    case WeatherUnit::fahrenheit:
        return true;
    case WeatherUnit::celsius:
        return false;
    case WeatherUnit::automatic:
        break;
    }
    static const QStringList fahrenheitRegions{QStringLiteral("US"), QStringLiteral("BS"), QStringLiteral("KY"),
                                               QStringLiteral("LR"), QStringLiteral("PW"), QStringLiteral("FM"),
                                               QStringLiteral("MH")};
    return fahrenheitRegions.contains(SystemLocale::region(measurementLocale));
}

QString systemMeasurementLocale()
{
    return SystemLocale::name("LC_MEASUREMENT");
}

} // namespace tavrix::weatherUnit
