#pragma once

#include "Platform/Permissions/SystemPermissions.h"

#include <QObject>
#include <QString>

#include <optional>

namespace tavrix::platform {

struct GeoCoordinate {
    double latitude = 0;  // degrees, north positive
    double longitude = 0; // degrees, east positive

    bool operator==(const GeoCoordinate &) const = default;
};

// One-shot device positions at about kilometre accuracy, shared by every tool that asks, so
// that a fix one tool received is known to the others. Main thread only.
class PositionSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // `restricted` where there is no location service, `denied` once it refused this
    // application, else `authorized`. Asks nobody.
    virtual AuthorizationStatus status() = 0;
    // Asks nothing: `statusChanged` announces the status again on the next main-queue turn.
    virtual void requestAuthorization() = 0;
    // The last fix delivered to this process.
    virtual std::optional<GeoCoordinate> lastKnown() const = 0;
    // Answered once by `located` or `failed`; a refusal sends `statusChanged(denied)` first.
    virtual void requestOnce() = 0;

signals:
    void located(tavrix::platform::GeoCoordinate coordinate);
    void failed(const QString &message);
    void statusChanged(tavrix::platform::AuthorizationStatus status);
};

} // namespace tavrix::platform
