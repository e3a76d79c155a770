#pragma once

#include "Platform/Location/GeoClueClient.h"
#include "Platform/Location/PositionSource.h"

#include <memory>

namespace tavrix::platform {

class Scheduler;
class SystemPermissions;

// Positions from GeoClue through Qt Positioning. The GeoClue client (and its module) is made at
// the first request, so nothing talks to the service before a tool asks; the desktop's GeoClue
// agent may ask the user during that request.
class GeoCluePositionSource final : public PositionSource {
public:
    GeoCluePositionSource(SystemPermissions &permissions, Scheduler &scheduler, QObject *parent = nullptr);
    ~GeoCluePositionSource() override;

    AuthorizationStatus status() override;
    void requestAuthorization() override;
    std::optional<GeoCoordinate> lastKnown() const override { return m_lastKnown; }
    void requestOnce() override;

private:
    // Why there is no client, when there is none.
    std::optional<QString> ensureClient();
    void deliver(const PositionFix &fix);
    void report(PositionFailure failure);

    SystemPermissions &m_permissions;
    Scheduler &m_scheduler;
    std::unique_ptr<GeoClueClient> m_client; // made at the first request
    bool m_refused = false;
    std::optional<GeoCoordinate> m_lastKnown;
};

} // namespace tavrix::platform
