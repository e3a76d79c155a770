#pragma once

#include "Platform/Location/PositionSource.h"

class QGeoPositionInfo;
class QGeoPositionInfoSource;

namespace tavrix::platform {

class Scheduler;
class SystemPermissions;

// Positions from GeoClue through Qt Positioning. The GeoClue client is made at the first
// request, so nothing talks to the service before a tool asks; the desktop's GeoClue agent
// may ask the user during that request.
class GeoCluePositionSource final : public PositionSource {
public:
    GeoCluePositionSource(SystemPermissions &permissions, Scheduler &scheduler, QObject *parent = nullptr);

    AuthorizationStatus status() override;
    void requestAuthorization() override;
    std::optional<GeoCoordinate> lastKnown() const override { return m_lastKnown; }
    void requestOnce() override;

private:
    bool ensureSource();
    void deliver(const QGeoPositionInfo &info);
    void report(int error);

    SystemPermissions &m_permissions;
    Scheduler &m_scheduler;
    QGeoPositionInfoSource *m_source = nullptr; // a child, made at the first request
    bool m_refused = false;
    std::optional<GeoCoordinate> m_lastKnown;
};

} // namespace tavrix::platform
