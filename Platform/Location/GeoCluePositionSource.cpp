#include "Platform/Location/GeoCluePositionSource.h"

#include "Platform/Permissions/SystemPermissions.h"
#include "Platform/Runtime/Scheduler.h"

#include <QGeoPositionInfoSource>
#include <QPointer>

namespace tavrix::platform {

GeoCluePositionSource::GeoCluePositionSource(SystemPermissions &permissions, Scheduler &scheduler, QObject *parent)
    : PositionSource(parent), m_permissions(permissions), m_scheduler(scheduler)
{
}

AuthorizationStatus GeoCluePositionSource::status()
{
    if (m_refused)
        return AuthorizationStatus::denied;
    return m_permissions.locationStatus() == AuthorizationStatus::authorized ? AuthorizationStatus::authorized
                                                                            : AuthorizationStatus::restricted;
}

void GeoCluePositionSource::requestAuthorization()
{
    m_scheduler.post([self = QPointer(this)] {
        if (self)
            emit self->statusChanged(self->status());
    });
}

void GeoCluePositionSource::requestOnce()
{
    if (ensureSource()) {
        m_source->requestUpdate();
        return;
    }
    m_scheduler.post([self = QPointer(this)] {
        if (self)
            emit self->failed(QStringLiteral("Qt Positioning has no GeoClue plugin: install the package "
                                             "libqt6positioning6-plugins."));
    });
}

bool GeoCluePositionSource::ensureSource()
{
    if (m_source)
        return true;
    m_source = QGeoPositionInfoSource::createSource(QStringLiteral("geoclue2"),
                                                    {{QStringLiteral("desktopId"), QStringLiteral("me.melnor.tavrix")}}, this);
    if (!m_source)
        return false;
    m_source->setPreferredPositioningMethods(QGeoPositionInfoSource::NonSatellitePositioningMethods);
    connect(m_source, &QGeoPositionInfoSource::positionUpdated, this, &GeoCluePositionSource::deliver);
    connect(m_source, &QGeoPositionInfoSource::errorOccurred, this,
            [this](QGeoPositionInfoSource::Error error) { report(error); });
    return true;
}

void GeoCluePositionSource::deliver(const QGeoPositionInfo &info)
{
    const QGeoCoordinate coordinate = info.coordinate();
    if (!coordinate.isValid()) {
        emit failed(QStringLiteral("GeoClue sent a position without coordinates."));
        return;
    }
    m_lastKnown = GeoCoordinate{coordinate.latitude(), coordinate.longitude()};
    emit located(*m_lastKnown);
}

void GeoCluePositionSource::report(int error)
{
    switch (static_cast<QGeoPositionInfoSource::Error>(error)) {
    case QGeoPositionInfoSource::AccessError:
        m_refused = true;
        emit statusChanged(AuthorizationStatus::denied);
        emit failed(QStringLiteral("GeoClue refused this application its position: allow Tavrix in the "
                                   "desktop's location settings, then start Tavrix again."));
        return;
    case QGeoPositionInfoSource::UpdateTimeoutError:
        emit failed(QStringLiteral("GeoClue found no position in time."));
        return;
    case QGeoPositionInfoSource::ClosedError:
        emit failed(QStringLiteral("The connection to GeoClue was closed."));
        return;
    case QGeoPositionInfoSource::UnknownSourceError:
    case QGeoPositionInfoSource::NoError:
        break;
    }
    emit failed(QStringLiteral("GeoClue could not give a position."));
}

} // namespace tavrix::platform
