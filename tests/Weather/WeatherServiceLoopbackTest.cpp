#include "DAVev/Core/PermissionUI.h"
#include "DAVev/Weather/WeatherService.h"
#include "DAVev/Weather/WeatherSettings.h"
#include "Platform/Net/HttpClient.h"
#include "Platform/Runtime/Preferences.h"
#include "tests/Support/ChosenLanguage.h"
#include "tests/Support/FakeApplicationActivation.h"
#include "tests/Support/FakePositionSource.h"
#include "tests/Support/LoopbackHttpsServer.h"
#include "tests/Support/ManualScheduler.h"
#include "tests/Support/QtPrinters.h"
#include "tests/Weather/WeatherFixtures.h"

#include <QCoro/QCoroTask>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace tavrix;
using test::LoopbackHttpsServer;

namespace {

const WeatherDestination shanghaiDestination = WeatherDestination::saved({"Shanghai", 31.2304, 120.0});

// The real client and service against a local HTTPS server that stands in for both services.
class WeatherServiceLoopbackTest : public ::testing::Test {
protected:
    explicit WeatherServiceLoopbackTest(bool trusted = true)
        : client(scheduler, trusted ? QList<QSslCertificate>{server.authority()} : QList<QSslCertificate>{})
    {
    }

    WeatherService &service()
    {
        if (!made) {
            const QUrl origin = WeatherEndpoints::origin(server.url("/").toString());
            made = std::make_unique<WeatherService>(WeatherService::Services{
                .http = client,
                .scheduler = scheduler,
                .positions = positions,
                .permissionUI = permissionUI,
                .settings = settings,
                .endpoints = WeatherEndpoints{origin, origin},
            });
        }
        return *made;
    }

    CityWeather loaded(const WeatherDestination &destination)
    {
        service().open(destination);
        return settled(destination);
    }

    // Waits for the network, not for time: the page's load ends when the answer is read.
    CityWeather settled(const WeatherDestination &destination)
    {
        QSignalSpy changes(&service(), &WeatherService::entriesChanged);
        while (service().entry(destination).phase == CityWeather::Phase::loading && changes.wait(10'000)) {
        }
        return service().entry(destination);
    }

    test::ChosenLanguage english{"en"};
    std::function<QByteArray(const LoopbackHttpsServer::Request &)> answer;
    std::vector<QByteArray> targets;
    LoopbackHttpsServer server{[this](const LoopbackHttpsServer::Request &request) {
        targets.push_back(request.target);
        return answer(request);
    }};
    test::ManualScheduler scheduler;
    platform::HttpClient client;
    test::FakePositionSource positions{scheduler};
    test::FakeApplicationActivation activation;
    PermissionUI permissionUI{scheduler, activation};
    platform::Preferences preferences{platform::Preferences::defaultPath()};
    WeatherSettings settings{preferences, [] { return QStringLiteral("en_GB"); }};
    std::unique_ptr<WeatherService> made;
};

class UntrustedWeatherServiceTest : public WeatherServiceLoopbackTest {
protected:
    UntrustedWeatherServiceTest() : WeatherServiceLoopbackTest(false) {}
};

} // namespace

TEST_F(WeatherServiceLoopbackTest, AWeekOfForecastBecomesTheSnapshot)
{
    answer = [](const LoopbackHttpsServer::Request &) {
        return LoopbackHttpsServer::response(200, test::weekForecast(), "Content-Type: application/json\r\n");
    };
    const CityWeather entry = loaded(shanghaiDestination);
    ASSERT_EQ(entry.phase, CityWeather::Phase::ready) << entry.failure.toStdString();
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_EQ(targets.front(),
              "/v1/forecast?latitude=31.2304&longitude=120.0"
              "&current=temperature_2m,relative_humidity_2m,apparent_temperature,is_day,weather_code,wind_speed_10m"
              "&hourly=temperature_2m,weather_code,is_day,precipitation_probability"
              "&daily=weather_code,temperature_2m_max,temperature_2m_min,sunrise,sunset,uv_index_max,"
              "precipitation_probability_max&timezone=auto&forecast_days=7&temperature_unit=celsius&wind_speed_unit=kmh");
    const WeatherSnapshot &snapshot = *entry.snapshot;
    EXPECT_EQ(snapshot.place, "Shanghai");
    EXPECT_EQ(snapshot.hours.size(), 24u);
    EXPECT_EQ(snapshot.hours.front().id, 14);
    EXPECT_EQ(snapshot.days.size(), 7u);
    EXPECT_EQ(snapshot.temp, 22);
    EXPECT_EQ(snapshot.humidity, 63);
    EXPECT_EQ(snapshot.windKmh, 11);
    EXPECT_EQ(snapshot.condition, WeatherCondition::from(2, true));
    EXPECT_EQ(snapshot.sunrise, QDateTime::fromString("2024-04-30T21:12:00Z", Qt::ISODate));
}

TEST_F(WeatherServiceLoopbackTest, AnErrorStatusAndACutAnswerHaveTheirReasons)
{
    answer = [](const LoopbackHttpsServer::Request &) { return LoopbackHttpsServer::response(503, "Service Unavailable"); };
    EXPECT_EQ(loaded(shanghaiDestination).failure, "Couldn't load the weather.\nHTTP 503");

    answer = [](const LoopbackHttpsServer::Request &) {
        return LoopbackHttpsServer::response(200, test::weekForecast().left(3000));
    };
    // Opening the page again would start a second request beside the reload and leave one in flight.
    service().invalidateAll(shanghaiDestination);
    EXPECT_EQ(settled(shanghaiDestination).failure, "Couldn't load the weather.\nThe weather service sent an answer Tavrix can't read.");
}

TEST_F(WeatherServiceLoopbackTest, TheCitySearchAsksBothVariants)
{
    answer = [](const LoopbackHttpsServer::Request &request) {
        const QByteArray body = request.target.contains("%E5%B8%82")
                                    ? R"({"results":[{"name":"上海","latitude":31.22,"longitude":121.46,"country":"中国","population":24000000}]})"
                                    : R"({"results":[{"name":"上海","latitude":31.22,"longitude":121.46,"country":"中国","population":2}]})";
        return LoopbackHttpsServer::response(200, body);
    };
    const QUrl origin = WeatherEndpoints::origin(server.url("/").toString());
    const std::vector<GeoResult> results = QCoro::waitFor(CitySearch::geocode(client, WeatherEndpoints{origin, origin}, "上海", "zh")).places;
    ASSERT_EQ(targets.size(), 2u);
    EXPECT_EQ(targets[0], "/v1/search?name=%E4%B8%8A%E6%B5%B7&count=10&language=zh");
    EXPECT_EQ(targets[1], "/v1/search?name=%E4%B8%8A%E6%B5%B7%E5%B8%82&count=10&language=zh");
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results.front().displayName, "上海 · 中国");
}

TEST_F(UntrustedWeatherServiceTest, AServerThatCannotBeVerifiedIsNeverRead)
{
    answer = [](const LoopbackHttpsServer::Request &) { return LoopbackHttpsServer::response(200, test::weekForecast()); };
    EXPECT_EQ(loaded(shanghaiDestination).failure, "Couldn't load the weather.\nURLError 6");
    EXPECT_TRUE(targets.empty());
}
