#include "DAVev/Core/JsonReader.h"
#include "DAVev/Weather/OMForecast.h"
#include "DAVev/Weather/WeatherSnapshot.h"
#include "tests/Support/QtPrinters.h"
#include "tests/Weather/WeatherFixtures.h"

#include <gtest/gtest.h>

using namespace tavrix;
using nlohmann::json;
using test::smallForecast;

namespace {

const double clock20240501_1600Z = 1714579200;

WeatherSnapshot build(const json &document, double clockNow = clock20240501_1600Z)
{
    return WeatherSnapshot::build(OMForecast::decode(QByteArray::fromStdString(document.dump())), "Here", clockNow);
}

QDateTime utc(const char *text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
}

// `count` hours from 2024-05-01T00:00.
json hours(int count)
{
    json hourly = {{"time", json::array()}, {"temperature_2m", json::array()}, {"weather_code", json::array()}, {"is_day", json::array()}};
    for (int h = 0; h < count; ++h) {
        hourly["time"].push_back(QDateTime(QDate(2024, 5, 1), QTime(0, 0), QTimeZone::utc())
                                     .addSecs(h * 3600)
                                     .toString("yyyy-MM-ddTHH:mm")
                                     .toStdString());
        hourly["temperature_2m"].push_back(h);
        hourly["weather_code"].push_back(0);
        hourly["is_day"].push_back(h % 24 >= 6 && h % 24 < 19 ? 1 : 0);
    }
    return hourly;
}

std::vector<int> ids(const std::vector<HourPoint> &points)
{
    std::vector<int> out;
    for (const HourPoint &point : points)
        out.push_back(point.id);
    return out;
}

} // namespace

TEST(WeatherSnapshot, TheHoursStartHalfAnHourBeforeTheObservation)
{
    struct Case {
        const char *currentTime;
        int firstId;
    } const cases[] = {
        {"2024-05-01T14:30", 14},
        {"2024-05-01T14:45", 15},
        {"2024-05-01T14:00", 14},
        {"not a time", 16},       // the clock: 16:00Z
        {"2024-05-01T14:30:00", 16}, // text beyond the pattern does not match
        {"2024-02-30T10:00", 16},    // no such day
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.currentTime);
        json document = smallForecast();
        document["current"]["time"] = c.currentTime;
        document["hourly"] = hours(168);
        const WeatherSnapshot snapshot = build(document);
        ASSERT_EQ(snapshot.hours.size(), 24u);
        EXPECT_EQ(snapshot.hours.front().id, c.firstId);
        EXPECT_EQ(snapshot.hours.back().id, c.firstId + 23);
        EXPECT_EQ(snapshot.hours.front().temp, c.firstId);
    }
}

TEST(WeatherSnapshot, AnUnreadableHourIsSkippedAndTheNextTakesItsPlace)
{
    json document = smallForecast();
    document["hourly"] = hours(40);
    document["hourly"]["time"][15] = "2024-05-01T15";
    document["hourly"]["precipitation_probability"] = json::array({});
    for (int h = 0; h < 20; ++h)
        document["hourly"]["precipitation_probability"].push_back(h == 16 ? json(nullptr) : json(h));
    const WeatherSnapshot snapshot = build(document);
    std::vector<int> expected{14};
    for (int id = 16; id <= 38; ++id)
        expected.push_back(id);
    EXPECT_EQ(ids(snapshot.hours), expected);
    EXPECT_EQ(snapshot.hours[0].precip, 14);
    EXPECT_EQ(snapshot.hours[1].precip, 0) << "null";
    EXPECT_EQ(snapshot.hours[2].precip, 17);
    EXPECT_EQ(snapshot.hours[5].precip, 0) << "beyond the shorter array";
    EXPECT_EQ(snapshot.hours[0].date, utc("2024-05-01T14:00:00Z"));
    EXPECT_EQ(snapshot.hours[0].condition, WeatherCondition::from(0, true));
    EXPECT_EQ(snapshot.hours[5].condition, WeatherCondition::from(0, false)) << "20:00";
}

TEST(WeatherSnapshot, DaysUseTheShortestArrayAndTodayGivesTheHeadFigures)
{
    json document = smallForecast();
    json &daily = document["daily"];
    daily["time"] = {"2024-05-01", "2024-05-02", "2024-05-03", "x", "2024-05-05", "2024-05-06", "2024-05-07"};
    daily["weather_code"] = {0, 1, 2, 3, 45, 61, 95};
    daily["temperature_2m_max"] = {21.5, 21.49, -0.5, 1, 2, 3};
    daily["temperature_2m_min"] = {-0.5, -1.5, -2.49, 0, 0, 0, 0};
    daily["uv_index_max"] = {6.5, 1};
    daily["precipitation_probability_max"] = {nullptr, 50};
    const WeatherSnapshot snapshot = build(document);
    ASSERT_EQ(snapshot.days.size(), 6u);
    EXPECT_EQ(snapshot.days[0].hi, 22);
    EXPECT_EQ(snapshot.days[1].hi, 21);
    EXPECT_EQ(snapshot.days[2].hi, -1);
    EXPECT_EQ(snapshot.days[0].lo, -1);
    EXPECT_EQ(snapshot.days[1].lo, -2);
    EXPECT_EQ(snapshot.days[2].lo, -2);
    EXPECT_EQ(snapshot.days[2].date, utc("2024-05-03T00:00:00Z"));
    EXPECT_EQ(snapshot.days[3].date, utc("2024-05-01T14:30:00Z")) << "an unreadable day falls back to now";
    EXPECT_EQ(snapshot.days[3].id, 3);
    EXPECT_EQ(snapshot.days[0].condition, WeatherCondition::from(0, true));
    EXPECT_EQ(snapshot.hi, 22);
    EXPECT_EQ(snapshot.lo, -1);
    EXPECT_EQ(snapshot.uvMax, 7);
    EXPECT_EQ(snapshot.precipToday, 0) << "null today";
    EXPECT_EQ(snapshot.sunrise, utc("2024-05-01T05:10:00Z"));
    EXPECT_EQ(snapshot.sunset, utc("2024-05-01T18:40:00Z"));

    for (const char *key : {"time", "weather_code", "temperature_2m_max", "temperature_2m_min", "sunrise", "sunset",
                            "uv_index_max", "precipitation_probability_max"})
        daily[key] = json::array();
    const WeatherSnapshot empty = build(document);
    EXPECT_TRUE(empty.days.empty());
    EXPECT_EQ(empty.hi, 22) << "the current temperature";
    EXPECT_EQ(empty.lo, 22);
    EXPECT_EQ(empty.uvMax, 0);
    EXPECT_FALSE(empty.sunrise.has_value());
}

TEST(WeatherSnapshot, CurrentFiguresAreRoundedHalvesAwayFromZero)
{
    struct Case {
        double value;
        std::int64_t rounded;
    } const cases[] = {{21.5, 22}, {21.49, 21}, {-0.5, -1}, {-0.49, 0}, {2.5, 3}, {-2.5, -3}};
    for (const Case &c : cases) {
        json document = smallForecast();
        document["current"]["temperature_2m"] = c.value;
        document["current"]["apparent_temperature"] = c.value;
        document["current"]["relative_humidity_2m"] = c.value;
        document["current"]["wind_speed_10m"] = c.value;
        const WeatherSnapshot snapshot = build(document);
        EXPECT_EQ(snapshot.temp, c.rounded) << c.value;
        EXPECT_EQ(snapshot.feelsLike, c.rounded);
        EXPECT_EQ(snapshot.humidity, c.rounded);
        EXPECT_EQ(snapshot.windKmh, c.rounded);
    }
    const WeatherSnapshot snapshot = build(smallForecast());
    EXPECT_EQ(snapshot.place, "Here");
    EXPECT_EQ(snapshot.condition, WeatherCondition::from(0, true));
}

TEST(WeatherSnapshot, ANumberNoIntegerHoldsFailsLikeAnUnreadableAnswer)
{
    const std::vector<void (*)(json &)> changes = {
        [](json &d) { d["current"]["temperature_2m"] = 1e300; },
        [](json &d) { d["current"]["apparent_temperature"] = -1e19; },
        [](json &d) { d["current"]["relative_humidity_2m"] = 9.3e18; },
        [](json &d) { d["current"]["wind_speed_10m"] = 1e300; },
        [](json &d) { d["hourly"]["temperature_2m"][1] = 1e300; },
        [](json &d) { d["daily"]["temperature_2m_max"][1] = 1e300; },
        [](json &d) { d["daily"]["temperature_2m_min"][0] = -1e300; },
        [](json &d) { d["daily"]["uv_index_max"][0] = 1e300; },
    };
    for (std::size_t i = 0; i < changes.size(); ++i) {
        json document = smallForecast();
        changes[i](document);
        EXPECT_THROW(build(document), JsonReader::Error) << i;
    }
}

TEST(WeatherSnapshot, TimesAreReadInTheAnswersOffset)
{
    json document = smallForecast();
    document["utc_offset_seconds"] = 19800;
    const WeatherSnapshot snapshot = build(document);
    EXPECT_EQ(snapshot.timeZone.offsetFromUtc(QDateTime::currentDateTimeUtc()), 19800);
    ASSERT_EQ(snapshot.hours.size(), 2u);
    EXPECT_EQ(snapshot.hours[0].date, utc("2024-05-01T08:30:00Z"));
    EXPECT_EQ(snapshot.days[1].date, utc("2024-05-01T18:30:00Z"));
    EXPECT_EQ(snapshot.sunrise, utc("2024-04-30T23:40:00Z"));

    document["utc_offset_seconds"] = 15 * 3600;
    EXPECT_EQ(build(document).timeZone, QTimeZone::systemTimeZone()) << "beyond ±14 h";
}

TEST(WeatherSnapshot, AWholeWeekGivesTheDayAheadAndSevenDays)
{
    const WeatherSnapshot snapshot = WeatherSnapshot::build(OMForecast::decode(test::weekForecast()), "Shanghai", 0);
    ASSERT_EQ(snapshot.hours.size(), 24u);
    EXPECT_EQ(snapshot.hours.front().id, 14);
    EXPECT_EQ(snapshot.hours.front().date, utc("2024-05-01T06:00:00Z"));
    EXPECT_EQ(snapshot.days.size(), 7u);
    EXPECT_EQ(snapshot.temp, 22);
    EXPECT_EQ(snapshot.feelsLike, 20);
    EXPECT_EQ(snapshot.hi, 24);
    EXPECT_EQ(snapshot.lo, 16);
    EXPECT_EQ(snapshot.days[5].lo, -1);
    EXPECT_EQ(snapshot.uvMax, 6);
    EXPECT_EQ(snapshot.precipToday, 30);
}
