#pragma once

#include "Platform/Location/PositionSource.h"

#include <QObject>
#include <QPointer>

#include <optional>

namespace tavrix {

// The calendar's view of the device position: the fixes of the shared position source,
// asked for only once this application already has its position in this run, so that the
// calendar never brings up the desktop's location consent. Main thread only.
class DeviceLocation : public QObject {
    Q_OBJECT
public:
    explicit DeviceLocation(platform::PositionSource &source, QObject *parent = nullptr);

    // Nothing until a fix arrives.
    const std::optional<platform::GeoCoordinate> &coordinate() const { return m_coordinate; }

    // When the source is authorised and already gave a fix in this run: publishes that fix at
    // once and asks for one fresh fix. Otherwise nothing happens.
    void refreshIfAuthorized();

signals:
    void changed();

private:
    void publish(const platform::GeoCoordinate &coordinate);

    QPointer<platform::PositionSource> m_source;
    std::optional<platform::GeoCoordinate> m_coordinate;
};

} // namespace tavrix
