// Built into libtavrix-location.so, never into the application (see GeoClueClient.h).
#include "Platform/Location/GeoClueClient.h"

#include <QGeoPositionInfoSource>

#include <memory>

namespace tavrix::platform {

namespace {

PositionFailure failureOf(QGeoPositionInfoSource::Error error)
{
    switch (error) {
    case QGeoPositionInfoSource::AccessError:
        return PositionFailure::refused;
    case QGeoPositionInfoSource::UpdateTimeoutError:
        return PositionFailure::timeout;
    case QGeoPositionInfoSource::ClosedError:
        return PositionFailure::closed;
    case QGeoPositionInfoSource::UnknownSourceError:
    case QGeoPositionInfoSource::NoError:
        break;
    }
    return PositionFailure::other;
}

class QtGeoClueClient final : public GeoClueClient {
public:
    QtGeoClueClient(std::unique_ptr<QGeoPositionInfoSource> source, std::function<void(const PositionFix &)> deliver)
        : m_source(std::move(source)), m_deliver(std::move(deliver))
    {
        m_source->setPreferredPositioningMethods(QGeoPositionInfoSource::NonSatellitePositioningMethods);
        QObject::connect(m_source.get(), &QGeoPositionInfoSource::positionUpdated, [this](const QGeoPositionInfo &info) {
            const QGeoCoordinate coordinate = info.coordinate();
            if (!coordinate.isValid())
                m_deliver(PositionFailure::noCoordinates);
            else
                m_deliver(GeoCoordinate{coordinate.latitude(), coordinate.longitude()});
        });
        QObject::connect(m_source.get(), &QGeoPositionInfoSource::errorOccurred,
                         [this](QGeoPositionInfoSource::Error error) { m_deliver(failureOf(error)); });
    }

    void requestUpdate() override { m_source->requestUpdate(); }

private:
    std::unique_ptr<QGeoPositionInfoSource> m_source;
    std::function<void(const PositionFix &)> m_deliver;
};

} // namespace

} // namespace tavrix::platform

extern "C" __attribute__((visibility("default"))) tavrix::platform::GeoClueClient *
tavrix_make_geoclue_client(std::function<void(const tavrix::platform::PositionFix &)> deliver)
{
    std::unique_ptr<QGeoPositionInfoSource> source(QGeoPositionInfoSource::createSource(
        QStringLiteral("geoclue2"), {{QStringLiteral("desktopId"), QStringLiteral("me.melnor.tavrix")}}, nullptr));
    if (!source)
        return nullptr;
    return new tavrix::platform::QtGeoClueClient(std::move(source), std::move(deliver));
}
