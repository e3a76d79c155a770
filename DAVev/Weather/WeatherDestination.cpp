#include "DAVev/Weather/WeatherDestination.h"

namespace tavrix {

QString WeatherDestination::key() const
{
    return m_place ? m_place->key() : QStringLiteral("auto");
}

} // namespace tavrix
