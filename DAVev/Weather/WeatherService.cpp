#include "DAVev/Weather/WeatherService.h"

#include "DAVev/Core/L10n.h"
#include "DAVev/Core/Log.h"
#include "DAVev/Weather/OMForecast.h"
#include "DAVev/Weather/WeatherSettings.h"
#include "Platform/Net/HttpTransport.h"
#include "Platform/Runtime/Scheduler.h"

#include <charconv>

namespace tavrix {

namespace {

const QString logCategory = QStringLiteral("weather");

// The shortest text that reads back as the same double, with ".0" after a whole number.
QByteArray coordinateText(double value)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    QByteArray text(buffer, int(result.ptr - buffer));
    const bool whole = std::all_of(text.begin(), text.end(), [](char c) { return c == '-' || (c >= '0' && c <= '9'); });
    return whole ? text + ".0" : text;
}

// Error texts of the network stack may quote the address, and with it the coordinates.
QString withoutAddress(QString message, const QUrl &url)
{
    for (const QString &form : {url.toString(QUrl::FullyEncoded), url.toString()})
        message.replace(form, url.host());
    return message;
}

WeatherService::LoadResult snapshotOf(const QByteArray &body, const QString &name, double now)
{
    try {
        return WeatherSnapshot::build(OMForecast::decode(body), name, now);
    } catch (const JsonReader::Error &error) {
        return WeatherService::Failure(error);
    }
}

QString description(const WeatherService::Failure &failure)
{
    if (const auto *error = std::get_if<platform::HttpError>(&failure))
        return error->message;
    if (const auto *error = std::get_if<WeatherError>(&failure))
        return error->message;
    return QString::fromUtf8(std::get<JsonReader::Error>(failure).what());
}

} // namespace

WeatherService::WeatherService(Services services, QObject *parent)
    : QObject(parent), m_services(std::move(services)),
      m_location(std::make_unique<LocationProvider>(m_services.positions, m_services.scheduler, m_services.permissionUI,
                                                    m_services.preprompt))
{
}

WeatherService::~WeatherService() = default;

CityWeather WeatherService::entry(const WeatherDestination &destination) const
{
    return stored(destination.key());
}

CityWeather WeatherService::stored(const QString &key) const
{
    const auto found = m_entries.find(key);
    return found == m_entries.end() ? CityWeather::empty() : found->second;
}

void WeatherService::store(const QString &key, const CityWeather &entry)
{
    m_entries[key] = entry;
    emit entriesChanged();
}

void WeatherService::open(const WeatherDestination &destination)
{
    const auto found = m_entries.find(destination.key());
    const bool hasSnapshot = found != m_entries.end() && found->second.snapshot && found->second.updatedAt;
    if (hasSnapshot) {
        // A clock set back makes the age negative: that snapshot's age is unknown, so it is stale.
        const double age = m_services.scheduler.now() - *found->second.updatedAt;
        if (age >= 0 && age < ttl)
            return;
    }
    load(destination, found != m_entries.end() && found->second.snapshot);
}

void WeatherService::forceRefresh(const WeatherDestination &destination)
{
    load(destination, stored(destination.key()).snapshot.has_value());
}

void WeatherService::invalidateAll(const WeatherDestination &reloading)
{
    m_tasks.clear();
    m_entries.clear();
    emit entriesChanged();
    load(reloading, false);
}

QCoro::Task<CitySearchAnswer> WeatherService::search(QString query) const
{
    CitySearchAnswer answer = co_await CitySearch::geocode(m_services.http, m_services.endpoints, std::move(query), CitySearch::language());
    if (answer.failure)
        Log::error(logCategory, QStringLiteral("city search failed: ") + answer.failure->message);
    co_return answer;
}

void WeatherService::setSearchOpen(bool open)
{
    m_searchOpen = open;
    emit searchOpenChanged(open);
}

void WeatherService::load(const WeatherDestination &destination, bool silent)
{
    const QString key = destination.key();
    // The older load of this page is superseded: its outcome will be dropped.
    m_tasks.erase(key);
    if (!silent) {
        CityWeather entry = stored(key);
        entry.phase = CityWeather::Phase::loading;
        store(key, entry);
    }
    if (const auto &place = destination.place())
        fetch(key, place->latitude, place->longitude, place->name);
    else
        resolveAuto(key);
}

void WeatherService::resolveAuto(const QString &key)
{
    m_location->locate([self = QPointer(this), key](const LocateResult &result) {
        if (self)
            self->locationAnswered(key, result);
    });
}

void WeatherService::locationAnswered(const QString &key, const LocateResult &result)
{
    CityWeather entry = stored(key);
    entry.locationServiceMissing = result.kind == LocateResult::Kind::noService;
    if (result.kind == LocateResult::Kind::located) {
        entry.locationDenied = false;
        store(key, entry);
        fetch(key, result.coordinate.latitude, result.coordinate.longitude, L("weather.myLocation"));
        return;
    }
    entry.locationDenied = result.kind == LocateResult::Kind::denied;
    if (!entry.snapshot)
        entry.phase = CityWeather::Phase::needsCity;
    store(key, entry);
}

void WeatherService::fetch(const QString &key, double latitude, double longitude, const QString &name)
{
    const Fetch fetch{key, ++m_lastGeneration, latitude, longitude, name, m_services.settings.isFahrenheit()};
    m_tasks[key] = fetch.generation;
    runFetch(QPointer(this), m_services.http, m_services.scheduler, m_services.endpoints, fetch);
}

QCoro::Task<void> WeatherService::runFetch(QPointer<WeatherService> self, platform::HttpTransport &http,
                                           platform::Scheduler &scheduler, WeatherEndpoints endpoints, Fetch fetch)
{
    const LoadResult result =
        co_await load(http, scheduler, endpoints, fetch.latitude, fetch.longitude, fetch.name, fetch.fahrenheit);
    if (self && !self->isCurrent(fetch))
        co_return;
    if (const auto *snapshot = std::get_if<WeatherSnapshot>(&result)) {
        Log::event(logCategory, QStringLiteral("loaded forecast"));
        if (self)
            self->arrived(fetch.key, *snapshot);
        co_return;
    }
    const Failure &failure = std::get<Failure>(result);
    const QString why = reason(failure);
    Log::error(logCategory, QStringLiteral("fetch failed: ") + why + QStringLiteral(" — ") + description(failure));
    if (self)
        self->failed(fetch.key, why);
}

bool WeatherService::isCurrent(const Fetch &fetch) const
{
    const auto found = m_tasks.find(fetch.key);
    return found != m_tasks.end() && found->second == fetch.generation;
}

void WeatherService::arrived(const QString &key, const WeatherSnapshot &snapshot)
{
    CityWeather entry = stored(key);
    entry.snapshot = snapshot;
    entry.updatedAt = m_services.scheduler.now();
    entry.phase = CityWeather::Phase::ready;
    entry.locationDenied = false;
    entry.locationServiceMissing = false;
    store(key, entry);
}

void WeatherService::failed(const QString &key, const QString &reason)
{
    CityWeather entry = stored(key);
    if (!entry.snapshot) {
        entry.phase = CityWeather::Phase::failed;
        entry.failure = L("weather.error") + QLatin1Char('\n') + reason;
    }
    store(key, entry);
}

QUrl WeatherService::forecastAddress(const WeatherEndpoints &endpoints, double latitude, double longitude, bool fahrenheit)
{
    const QByteArray query = "latitude=" + coordinateText(latitude) + "&longitude=" + coordinateText(longitude)
        + "&current=temperature_2m,relative_humidity_2m,apparent_temperature,is_day,weather_code,wind_speed_10m"
          "&hourly=temperature_2m,weather_code,is_day,precipitation_probability"
          "&daily=weather_code,temperature_2m_max,temperature_2m_min,sunrise,sunset,uv_index_max,"
          "precipitation_probability_max"
          "&timezone=auto&forecast_days=7"
        + (fahrenheit ? "&temperature_unit=fahrenheit&wind_speed_unit=mph" : "&temperature_unit=celsius&wind_speed_unit=kmh");
    return WeatherEndpoints::address(endpoints.forecast, "/v1/forecast", query);
}

QCoro::Task<WeatherService::LoadResult> WeatherService::load(platform::HttpTransport &http, platform::Scheduler &scheduler,
                                                             WeatherEndpoints endpoints, double latitude, double longitude,
                                                             QString name, bool fahrenheit)
{
    platform::HttpRequest request;
    request.url = forecastAddress(endpoints, latitude, longitude, fahrenheit);
    request.timeoutSeconds = timeoutSeconds;
    const QString host = request.url.host();
    Log::event(logCategory, QStringLiteral("GET ") + (host.isEmpty() ? QStringLiteral("?") : host));
    const platform::HttpResult result = co_await http.send(request);
    if (const auto *error = std::get_if<platform::HttpError>(&result)) {
        platform::HttpError quiet = *error;
        quiet.message = withoutAddress(quiet.message, request.url);
        co_return Failure(quiet);
    }
    const auto &response = std::get<platform::HttpResponse>(result);
    if (response.status < 200 || response.status > 299)
        co_return Failure(WeatherError{QStringLiteral("HTTP %1").arg(response.status)});
    co_return snapshotOf(response.body, name, scheduler.now());
}

QString WeatherService::reason(const Failure &failure)
{
    if (const auto *error = std::get_if<platform::HttpError>(&failure)) {
        switch (error->kind) {
        case platform::HttpError::Kind::notConnected: return L("weather.err.offline");
        case platform::HttpError::Kind::timedOut: return L("weather.err.timeout");
        case platform::HttpError::Kind::unreachable:
        case platform::HttpError::Kind::truncated: return L("weather.err.unreachable");
        case platform::HttpError::Kind::tlsFailure:
        case platform::HttpError::Kind::cancelled:
        case platform::HttpError::Kind::invalidRequest:
        case platform::HttpError::Kind::tooLarge:
        case platform::HttpError::Kind::other: break;
        }
        return QStringLiteral("URLError %1").arg(error->code);
    }
    if (const auto *error = std::get_if<WeatherError>(&failure))
        return error->message;
    return L("weather.err.decode");
}

} // namespace tavrix
