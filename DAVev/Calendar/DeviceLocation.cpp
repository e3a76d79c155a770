#include "DAVev/Calendar/DeviceLocation.h"

namespace tavrix {

DeviceLocation::DeviceLocation(platform::PositionSource &source, QObject *parent) : QObject(parent), m_source(&source)
{
    // A failed request keeps the previous coordinate: nothing listens to `failed`.
    connect(&source, &platform::PositionSource::located, this, &DeviceLocation::publish);
}

void DeviceLocation::refreshIfAuthorized()
{
    if (!m_source || m_source->status() != platform::AuthorizationStatus::authorized)
        return;
    const auto known = m_source->lastKnown();
    if (!known)
        return;
    publish(*known);
    m_source->requestOnce();
}

void DeviceLocation::publish(const platform::GeoCoordinate &coordinate)
{
    m_coordinate = coordinate;
    emit changed();
}

} // namespace tavrix
