#include "DAVev/Core/PermissionUI.h"
#include "DAVev/Weather/WeatherService.h"
#include "DAVev/Weather/WeatherSettings.h"
#include "Platform/Runtime/Preferences.h"
#include "tests/Support/ChosenLanguage.h"
#include "tests/Support/FakeApplicationActivation.h"
#include "tests/Support/FakeHttpTransport.h"
#include "tests/Support/FakePositionSource.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ManualScheduler.h"
#include "tests/Support/QtPrinters.h"
#include "tests/Weather/WeatherFixtures.h"

#include <QNetworkReply>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace tavrix;
using platform::HttpError;
using platform::HttpRequest;
using test::FakeHttpTransport;

namespace {

const SavedPlace shanghai{"Shanghai", 31.2304, 120.0};
const WeatherDestination saved = WeatherDestination::saved(shanghai);
const WeatherDestination automatic = WeatherDestination::automatic();

// A forecast whose current temperature tells the answers apart.
QByteArray forecastAt(double temperature)
{
    nlohmann::json document = test::smallForecast();
    document["current"]["temperature_2m"] = temperature;
    return QByteArray::fromStdString(document.dump());
}

class WeatherServiceTest : public ::testing::Test {
protected:
    WeatherServiceTest()
    {
        http.setHandler([this](const HttpRequest &) { return FakeHttpTransport::ok(forecastAt(++answered)); });
    }

    std::unique_ptr<WeatherService> makeService()
    {
        return std::make_unique<WeatherService>(WeatherService::Services{
            .http = http,
            .scheduler = scheduler,
            .positions = positions,
            .permissionUI = permissionUI,
            .settings = settings,
            .endpoints = WeatherEndpoints(),
            .preprompt = [](LocationProvider::Action proceed, LocationProvider::Action) { proceed(); },
        });
    }

    void answerAfter(double seconds)
    {
        http.setLatency(scheduler, [seconds](const HttpRequest &) { return seconds; });
    }

    std::optional<std::int64_t> shownTemperature(const WeatherDestination &destination) const
    {
        const CityWeather entry = service->entry(destination);
        return entry.snapshot ? std::optional(entry.snapshot->temp) : std::nullopt;
    }

    int loadedLines() const { return int(log.events().count("weather: loaded forecast")); }

    test::ChosenLanguage english{"en"};
    test::ManualScheduler scheduler;
    FakeHttpTransport http;
    test::FakePositionSource positions{scheduler};
    test::FakeApplicationActivation activation;
    PermissionUI permissionUI{scheduler, activation};
    platform::Preferences preferences{platform::Preferences::defaultPath()};
    WeatherSettings settings{preferences, [] { return QStringLiteral("en_GB.UTF-8"); }};
    test::LogCapture log;
    int answered = 0;
    std::unique_ptr<WeatherService> service = makeService();
};

} // namespace

TEST_F(WeatherServiceTest, NothingIsAskedOrScheduledBeforeAPageOpens)
{
    EXPECT_TRUE(http.requests().empty());
    EXPECT_EQ(positions.requests, 0);
    EXPECT_EQ(scheduler.pendingCount(), 0u);
    EXPECT_TRUE(service->entries().empty());
    EXPECT_EQ(service->entry(saved).phase, CityWeather::Phase::idle);
}

TEST_F(WeatherServiceTest, TheForecastRequestIsFixedAndNamesOnlyTheHost)
{
    service->open(saved);
    settings.setUnit(WeatherUnit::fahrenheit);
    service->forceRefresh(saved);
    ASSERT_EQ(http.requests().size(), 2u);
    const HttpRequest &celsius = http.requests()[0];
    EXPECT_EQ(celsius.method, "GET");
    EXPECT_TRUE(celsius.headers.isEmpty());
    EXPECT_EQ(celsius.timeoutSeconds, 12);
    EXPECT_EQ(celsius.url.toEncoded(),
              "https://api.open-meteo.com/v1/forecast?latitude=31.2304&longitude=120.0"
              "&current=temperature_2m,relative_humidity_2m,apparent_temperature,is_day,weather_code,wind_speed_10m"
              "&hourly=temperature_2m,weather_code,is_day,precipitation_probability"
              "&daily=weather_code,temperature_2m_max,temperature_2m_min,sunrise,sunset,uv_index_max,"
              "precipitation_probability_max&timezone=auto&forecast_days=7&temperature_unit=celsius&wind_speed_unit=kmh");
    EXPECT_TRUE(http.requests()[1].url.toEncoded().endsWith("&temperature_unit=fahrenheit&wind_speed_unit=mph"));
    EXPECT_EQ(WeatherService::forecastAddress({}, -33.0, 1e-05, false).query(),
              QStringLiteral("latitude=-33.0&longitude=1e-05&current=temperature_2m,relative_humidity_2m,apparent_temperature,"
                             "is_day,weather_code,wind_speed_10m&hourly=temperature_2m,weather_code,is_day,"
                             "precipitation_probability&daily=weather_code,temperature_2m_max,temperature_2m_min,sunrise,"
                             "sunset,uv_index_max,precipitation_probability_max&timezone=auto&forecast_days=7"
                             "&temperature_unit=celsius&wind_speed_unit=kmh"));
    for (const Log::Entry &entry : log.entries()) {
        EXPECT_FALSE(entry.message.contains("31.23")) << entry.message.toStdString();
        EXPECT_FALSE(entry.message.contains("Shanghai")) << entry.message.toStdString();
    }
    EXPECT_TRUE(log.events().contains("weather: GET api.open-meteo.com"));
}

TEST_F(WeatherServiceTest, AFreshSnapshotIsKeptTwentyMinutesThenRefreshedSilently)
{
    service->open(saved);
    const CityWeather first = service->entry(saved);
    EXPECT_EQ(first.phase, CityWeather::Phase::ready);
    EXPECT_EQ(first.updatedAt, scheduler.now());
    EXPECT_EQ(shownTemperature(saved), 1);
    EXPECT_EQ(first.snapshot->place, "Shanghai");

    scheduler.advance(10 * 60);
    service->open(saved);
    EXPECT_EQ(http.requests().size(), 1u);

    answerAfter(2);
    scheduler.advance(15 * 60);
    QSignalSpy changes(service.get(), &WeatherService::entriesChanged);
    service->open(saved);
    EXPECT_EQ(http.requests().size(), 2u);
    EXPECT_EQ(changes.count(), 0) << "a silent load shows nothing until it ends";
    EXPECT_EQ(service->entry(saved).phase, CityWeather::Phase::ready);
    EXPECT_EQ(shownTemperature(saved), 1);
    scheduler.advance(2);
    EXPECT_EQ(changes.count(), 1) << "replaced in one change";
    EXPECT_EQ(shownTemperature(saved), 2);
    EXPECT_EQ(service->entry(saved).updatedAt, scheduler.now());
}

TEST_F(WeatherServiceTest, ASnapshotFromBeforeTheClockWentBackIsRefreshedSilently)
{
    service->open(saved);
    scheduler.advance(60);
    scheduler.setWallClockBack(24 * 3600);
    answerAfter(1);
    service->open(saved);
    EXPECT_EQ(http.requests().size(), 2u);
    EXPECT_EQ(service->entry(saved).phase, CityWeather::Phase::ready);
    EXPECT_EQ(shownTemperature(saved), 1);
    scheduler.advance(1);
    EXPECT_EQ(shownTemperature(saved), 2);
    service->open(saved);
    EXPECT_EQ(http.requests().size(), 2u) << "fresh again by the new clock";
}

TEST_F(WeatherServiceTest, APageWithoutDataLoadsForAllToSee)
{
    http.setHandler([](const HttpRequest &) { return FakeHttpTransport::ok("{}", 503); });
    service->open(saved);
    ASSERT_EQ(service->entry(saved).phase, CityWeather::Phase::failed);
    answerAfter(1);
    service->open(saved);
    EXPECT_EQ(service->entry(saved).phase, CityWeather::Phase::loading);
    scheduler.advance(1);
    EXPECT_EQ(service->entry(saved).phase, CityWeather::Phase::failed);
}

TEST_F(WeatherServiceTest, OnlyTheNewestOfTwoLoadsIsStoredAndTheOtherLeavesNoTrace)
{
    answerAfter(3);
    service->open(saved);
    scheduler.advance(1);
    service->open(saved);
    EXPECT_EQ(service->entry(saved).phase, CityWeather::Phase::loading);
    scheduler.advance(2);
    EXPECT_EQ(service->entry(saved).phase, CityWeather::Phase::loading) << "the first answer was dropped";
    EXPECT_EQ(loadedLines(), 0);
    scheduler.advance(1);
    EXPECT_EQ(shownTemperature(saved), 2);
    EXPECT_EQ(loadedLines(), 1);

    http.setHandler([](const HttpRequest &) { return FakeHttpTransport::ok("{}", 500); });
    service->forceRefresh(saved);
    service->forceRefresh(saved);
    scheduler.advance(3);
    EXPECT_EQ(log.errors().size(), 1) << "a superseded failure is not logged";
}

TEST_F(WeatherServiceTest, ForceRefreshAsksAtOnceWhateverTheAge)
{
    service->open(saved);
    scheduler.advance(60);
    answerAfter(1);
    service->forceRefresh(saved);
    EXPECT_EQ(http.requests().size(), 2u);
    EXPECT_EQ(service->entry(saved).phase, CityWeather::Phase::ready) << "silent";
    scheduler.advance(1);
    EXPECT_EQ(shownTemperature(saved), 2);
}

TEST_F(WeatherServiceTest, AUnitChangeDropsEveryEntryAndReloadsTheCurrentPage)
{
    const WeatherDestination paris = WeatherDestination::saved({"Paris", 48.8566, 2.3522});
    service->open(saved);
    service->open(paris);
    answerAfter(1);
    service->forceRefresh(paris);
    settings.setUnit(WeatherUnit::fahrenheit);
    service->invalidateAll(saved);
    EXPECT_EQ(service->entries().size(), 1u);
    EXPECT_EQ(service->entry(saved).phase, CityWeather::Phase::loading);
    EXPECT_TRUE(http.requests().back().url.toEncoded().contains("temperature_unit=fahrenheit"));
    scheduler.advance(1);
    EXPECT_EQ(service->entry(paris).phase, CityWeather::Phase::idle) << "the old load of Paris was dropped";
    EXPECT_EQ(service->entry(saved).phase, CityWeather::Phase::ready);
}

TEST_F(WeatherServiceTest, AnErrorStatusFailsAnEmptyPageAndSparesOneWithData)
{
    http.setHandler([](const HttpRequest &) { return FakeHttpTransport::ok("{\"reason\":\"busy\"}", 503); });
    service->open(saved);
    CityWeather entry = service->entry(saved);
    EXPECT_EQ(entry.phase, CityWeather::Phase::failed);
    EXPECT_EQ(entry.failure, "Couldn't load the weather.\nHTTP 503");
    EXPECT_EQ(log.errors(), QStringList{"weather: fetch failed: HTTP 503 — HTTP 503"});

    http.setHandler([](const HttpRequest &) { return FakeHttpTransport::ok(forecastAt(4)); });
    service->open(saved);
    http.setHandler([](const HttpRequest &) { return FakeHttpTransport::ok({}, 503); });
    log.clear();
    service->forceRefresh(saved);
    entry = service->entry(saved);
    EXPECT_EQ(entry.phase, CityWeather::Phase::ready);
    EXPECT_EQ(shownTemperature(saved), 4);
    EXPECT_EQ(log.errors(), QStringList{"weather: fetch failed: HTTP 503 — HTTP 503"});
}

TEST_F(WeatherServiceTest, EachFailureHasItsReason)
{
    nlohmann::json noOffset = test::smallForecast();
    noOffset.erase("utc_offset_seconds");
    nlohmann::json huge = test::smallForecast();
    huge["current"]["temperature_2m"] = 1e300;
    struct Case {
        platform::HttpResult answer;
        double latency;
        QString reason;
    } const cases[] = {
        {HttpError{HttpError::Kind::notConnected, "offline", QNetworkReply::HostNotFoundError}, 0,
         "You're offline. Check your network connection."},
        {FakeHttpTransport::ok(forecastAt(1)), FakeHttpTransport::never, "The weather service took too long to answer."},
        {HttpError{HttpError::Kind::unreachable, "Connection refused", QNetworkReply::ConnectionRefusedError}, 0,
         "The weather service can't be reached."},
        {FakeHttpTransport::ok(QByteArray::fromStdString(noOffset.dump())), 0, "The weather service sent an answer Tavrix can't read."},
        {FakeHttpTransport::ok("<html>busy</html>"), 0, "The weather service sent an answer Tavrix can't read."},
        {FakeHttpTransport::ok(QByteArray::fromStdString(huge.dump())), 0, "The weather service sent an answer Tavrix can't read."},
        {HttpError{HttpError::Kind::tlsFailure, "SSL handshake failed", QNetworkReply::SslHandshakeFailedError}, 0, "URLError 6"},
        {HttpError{HttpError::Kind::other, "Protocol failure", QNetworkReply::ProtocolFailure}, 0, "URLError 399"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reason.toStdString());
        http.setHandler([&c](const HttpRequest &) { return c.answer; });
        answerAfter(c.latency);
        service->invalidateAll(saved);
        scheduler.advance(12);
        const CityWeather entry = service->entry(saved);
        EXPECT_EQ(entry.phase, CityWeather::Phase::failed);
        EXPECT_EQ(entry.failure, "Couldn't load the weather.\n" + c.reason);
    }
}

TEST_F(WeatherServiceTest, NetworkErrorTextsLoseTheAddress)
{
    http.setHandler([](const HttpRequest &request) {
        return HttpError{HttpError::Kind::other, "Error transferring " + request.url.toString() + " - oops",
                         QNetworkReply::UnknownContentError};
    });
    service->open(saved);
    EXPECT_EQ(log.errors(), QStringList{"weather: fetch failed: URLError 299 — Error transferring api.open-meteo.com - oops"});
}

TEST_F(WeatherServiceTest, TheFailureTextIsInTheLanguageOfItsMoment)
{
    http.setHandler([](const HttpRequest &) { return HttpError{HttpError::Kind::timedOut, "timed out", 5}; });
    service->open(saved);
    const QString english = service->entry(saved).failure;
    test::ChosenLanguage german("de");
    EXPECT_EQ(service->entry(saved).failure, english);
    service->forceRefresh(saved);
    EXPECT_EQ(service->entry(saved).failure, "Das Wetter konnte nicht geladen werden.\nDer Wetterdienst hat zu lange nicht geantwortet.");
}

TEST_F(WeatherServiceTest, TheAutomaticPageFollowsTheLocation)
{
    service->open(automatic);
    EXPECT_EQ(service->entry(automatic).phase, CityWeather::Phase::loading);
    EXPECT_EQ(positions.requests, 1);
    positions.deliver({31.2304, 121.4737});
    scheduler.runPending();
    const CityWeather entry = service->entry(automatic);
    EXPECT_EQ(entry.phase, CityWeather::Phase::ready);
    EXPECT_FALSE(entry.locationDenied);
    EXPECT_EQ(entry.snapshot->place, "My Location");
    EXPECT_TRUE(http.requests().front().url.toEncoded().contains("latitude=31.2304&longitude=121.4737"));
    for (const Log::Entry &line : log.entries())
        EXPECT_FALSE(line.message.contains("121.47")) << line.message.toStdString();

    scheduler.advance(WeatherService::ttl);
    positions.currentStatus = platform::AuthorizationStatus::denied;
    service->open(automatic);
    const CityWeather refused = service->entry(automatic);
    EXPECT_TRUE(refused.locationDenied);
    EXPECT_EQ(refused.phase, CityWeather::Phase::ready) << "the old snapshot stays";
    EXPECT_EQ(refused.snapshot->temp, 1);
}

TEST_F(WeatherServiceTest, WithoutAPositionTheAutomaticPageAsksForACity)
{
    positions.currentStatus = platform::AuthorizationStatus::restricted; // no location service
    service->open(automatic);
    CityWeather entry = service->entry(automatic);
    EXPECT_EQ(entry.phase, CityWeather::Phase::needsCity);
    EXPECT_FALSE(entry.locationDenied);
    EXPECT_TRUE(entry.locationServiceMissing);

    positions.currentStatus = platform::AuthorizationStatus::authorized;
    service->forceRefresh(automatic);
    EXPECT_EQ(service->entry(automatic).phase, CityWeather::Phase::loading);
    scheduler.advance(LocationProvider::watchdogSeconds);
    entry = service->entry(automatic);
    EXPECT_EQ(entry.phase, CityWeather::Phase::needsCity);
    EXPECT_FALSE(entry.locationDenied);
    EXPECT_FALSE(entry.locationServiceMissing);
    EXPECT_TRUE(http.requests().empty());
}

TEST_F(WeatherServiceTest, AnAnswerAfterTheServiceIsGoneIsDropped)
{
    answerAfter(1);
    service->open(saved);
    service->open(automatic);
    service.reset();
    positions.deliver({1, 2});
    scheduler.advance(1);
    EXPECT_EQ(http.requests().size(), 1u);
}

TEST_F(WeatherServiceTest, PanelStateIsKeptForThePanel)
{
    QSignalSpy opened(service.get(), &WeatherService::searchOpenChanged);
    service->setSearchOpen(true);
    service->setPointerOverHourly(true);
    EXPECT_TRUE(service->searchOpen());
    EXPECT_TRUE(service->pointerOverHourly());
    EXPECT_EQ(opened.count(), 1);
}
