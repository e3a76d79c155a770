#include "Platform/Location/GeoCluePositionSource.h"

#include "Platform/Permissions/SystemPermissions.h"
#include "Platform/Runtime/Scheduler.h"
#include "Platform/Runtime/ToolModule.h"

#include <QPointer>

namespace tavrix::platform {

GeoCluePositionSource::GeoCluePositionSource(SystemPermissions &permissions, Scheduler &scheduler, QObject *parent)
    : PositionSource(parent), m_permissions(permissions), m_scheduler(scheduler)
{
}

GeoCluePositionSource::~GeoCluePositionSource() = default;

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
    const std::optional<QString> problem = ensureClient();
    if (!problem) {
        m_client->requestUpdate();
        return;
    }
    m_scheduler.post([self = QPointer(this), message = *problem] {
        if (self)
            emit self->failed(message);
    });
}

std::optional<QString> GeoCluePositionSource::ensureClient()
{
    if (m_client)
        return std::nullopt;
    const auto make = ToolModule::resolve(locationModuleFile, makeGeoClueClientSymbol);
    if (const auto *reason = std::get_if<QString>(&make))
        return QStringLiteral("The location service could not be loaded (%1). Reinstall Tavrix and try again.").arg(*reason);
    m_client.reset(reinterpret_cast<MakeGeoClueClient>(std::get<ToolModule::Symbol>(make))(
        [self = QPointer(this)](const PositionFix &fix) {
            if (self)
                self->deliver(fix);
        }));
    if (!m_client)
        return QStringLiteral("Qt Positioning has no GeoClue plugin: install the package libqt6positioning6-plugins.");
    return std::nullopt;
}

void GeoCluePositionSource::deliver(const PositionFix &fix)
{
    if (const auto *failure = std::get_if<PositionFailure>(&fix)) {
        report(*failure);
        return;
    }
    m_lastKnown = std::get<GeoCoordinate>(fix);
    emit located(*m_lastKnown);
}

void GeoCluePositionSource::report(PositionFailure failure)
{
    switch (failure) {
    case PositionFailure::noCoordinates:
        emit failed(QStringLiteral("GeoClue sent a position without coordinates."));
        return;
    case PositionFailure::refused:
        m_refused = true;
        emit statusChanged(AuthorizationStatus::denied);
        emit failed(QStringLiteral("GeoClue refused this application its position: allow Tavrix in the "
                                   "desktop's location settings, then start Tavrix again."));
        return;
    case PositionFailure::timeout:
        emit failed(QStringLiteral("GeoClue found no position in time."));
        return;
    case PositionFailure::closed:
        emit failed(QStringLiteral("The connection to GeoClue was closed."));
        return;
    case PositionFailure::other:
        break;
    }
    emit failed(QStringLiteral("GeoClue could not give a position."));
}

} // namespace tavrix::platform
