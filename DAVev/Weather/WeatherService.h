#pragma once

#include "DAVev/Core/JsonReader.h"
#include "DAVev/Weather/CitySearch.h"
#include "DAVev/Weather/CityWeather.h"
#include "DAVev/Weather/LocationProvider.h"
#include "DAVev/Weather/WeatherDestination.h"
#include "DAVev/Weather/WeatherEndpoints.h"
#include "Platform/Net/HttpTypes.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

#include <map>
#include <memory>
#include <variant>

namespace tavrix {

namespace platform {
class HttpTransport;
class PositionSource;
class Scheduler;
} // namespace platform

class PermissionUI;
class WeatherSettings;

// An HTTP status outside 200…299: "HTTP 503".
struct WeatherError {
    QString message;
};

// The weather pages' forecasts: one cache entry per page, fresh for 20 minutes, fetched from the
// forecast service, the automatic page through the device's position. Several pages load at
// once; within one page the newest load wins and a superseded one is dropped without a trace.
// Nothing is asked or scheduled until a page is opened. Main thread only.
class WeatherService : public QObject {
    Q_OBJECT
public:
    struct Services {
        platform::HttpTransport &http;
        platform::Scheduler &scheduler;
        platform::PositionSource &positions;
        PermissionUI &permissionUI;
        WeatherSettings &settings;
        WeatherEndpoints endpoints = WeatherEndpoints::fromEnvironment();
        LocationProvider::Preprompt preprompt = LocationProvider::gatePreprompt;
    };

    using Failure = std::variant<platform::HttpError, WeatherError, JsonReader::Error>;
    using LoadResult = std::variant<WeatherSnapshot, Failure>;

    static constexpr double ttl = 1200;
    static constexpr double timeoutSeconds = 12;

    explicit WeatherService(Services services, QObject *parent = nullptr);
    ~WeatherService() override;

    const std::map<QString, CityWeather> &entries() const { return m_entries; }
    // `CityWeather::empty()` for a page without an entry.
    CityWeather entry(const WeatherDestination &destination) const;

    // Loads unless the page holds a snapshot younger than `ttl`; silently when it has one.
    void open(const WeatherDestination &destination);
    // Loads whatever the age, silently when the page has a snapshot.
    void forceRefresh(const WeatherDestination &destination);
    // Drops every entry and load (the unit changed) and loads `reloading` for all to see.
    void invalidateAll(const WeatherDestination &reloading);
    // The city search's places; a search that no request answered is logged with its reason.
    QCoro::Task<CitySearchAnswer> search(QString query) const;

    // Panel state the service never reads itself.
    bool searchOpen() const { return m_searchOpen; }
    void setSearchOpen(bool open);
    bool pointerOverHourly() const { return m_pointerOverHourly; }
    void setPointerOverHourly(bool over) { m_pointerOverHourly = over; }

    // One forecast request and its snapshot.
    static QCoro::Task<LoadResult> load(platform::HttpTransport &http, platform::Scheduler &scheduler,
                                        WeatherEndpoints endpoints, double latitude, double longitude, QString name,
                                        bool fahrenheit);
    static QUrl forecastAddress(const WeatherEndpoints &endpoints, double latitude, double longitude, bool fahrenheit);
    // The text the user reads for a failure.
    static QString reason(const Failure &failure);

signals:
    void entriesChanged();
    void searchOpenChanged(bool open);

private:
    struct Fetch {
        QString key;
        quint64 generation = 0;
        double latitude = 0;
        double longitude = 0;
        QString name;
        bool fahrenheit = false;
    };

    void load(const WeatherDestination &destination, bool silent);
    void resolveAuto(const QString &key);
    void locationAnswered(const QString &key, const LocateResult &result);
    void fetch(const QString &key, double latitude, double longitude, const QString &name);
    static QCoro::Task<void> runFetch(QPointer<WeatherService> self, platform::HttpTransport &http,
                                      platform::Scheduler &scheduler, WeatherEndpoints endpoints, Fetch fetch);
    bool isCurrent(const Fetch &fetch) const;
    void arrived(const QString &key, const WeatherSnapshot &snapshot);
    void failed(const QString &key, const QString &reason);
    void store(const QString &key, const CityWeather &entry);
    CityWeather stored(const QString &key) const;

    Services m_services;
    std::unique_ptr<LocationProvider> m_location;
    std::map<QString, CityWeather> m_entries;
    // The generation of the last fetch started per page; an older one's outcome is dropped.
    std::map<QString, quint64> m_tasks;
    quint64 m_lastGeneration = 0;
    bool m_searchOpen = false;
    bool m_pointerOverHourly = false;
};

} // namespace tavrix
