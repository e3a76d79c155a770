#include "DAVev/Weather/WeatherDragPager.h"
#include "DAVev/Weather/WeatherInk.h"
#include "DAVev/Weather/WeatherPageKind.h"
#include "DAVev/Weather/WeatherPageText.h"
#include "DAVev/Weather/WeatherRangeBar.h"
#include "tests/Support/ChosenLanguage.h"
#include "tests/Support/QtPrinters.h"

#include <gtest/gtest.h>

#include <limits>

using namespace tavrix;

namespace {

QColor rgb(double r, double g, double b)
{
    return QColor::fromRgbF(float(r), float(g), float(b));
}

void expectColour(const QColor &actual, const QColor &expected, const std::string &what)
{
    EXPECT_NEAR(actual.redF(), expected.redF(), 0.002) << what;
    EXPECT_NEAR(actual.greenF(), expected.greenF(), 0.002) << what;
    EXPECT_NEAR(actual.blueF(), expected.blueF(), 0.002) << what;
}

WeatherSnapshot snapshotAt(const QTimeZone &zone)
{
    WeatherSnapshot snapshot;
    snapshot.timeZone = zone;
    snapshot.precipToday = 40;
    snapshot.uvMax = 0;
    snapshot.humidity = 61;
    snapshot.windKmh = 12;
    snapshot.sunset = QDateTime(QDate(2024, 5, 1), QTime(18, 40), zone);
    return snapshot;
}

} // namespace

TEST(WeatherRangeBar, BarsStartAtTheirLowAndNeverLeaveTheTrack)
{
    struct Case {
        std::int64_t lo, hi, weekLo, weekHi;
        double track;
        double x, width;
    };
    const Case cases[] = {
        {12, 13, 10, 20, 200, 40, 20},  // natural width: 10 % of the track
        {12, 13, 10, 20, 50, 10, 8},    // narrower than 8 points: widened
        {19, 20, 10, 20, 50, 42, 8},    // widened at the end: ends exactly at the track's end
        {10, 10, 10, 10, 120, 0, 8},    // no range: 8 points at the leading edge
        {9, 25, 10, 20, 100, 0, 160},   // outside the week: never before the track
    };
    for (const Case &c : cases) {
        const WeatherRangeBar::Placement bar = WeatherRangeBar::place(c.lo, c.hi, c.weekLo, c.weekHi, c.track);
        EXPECT_DOUBLE_EQ(bar.x, c.x) << c.lo << "–" << c.hi << " on " << c.track;
        EXPECT_DOUBLE_EQ(bar.width, c.width) << c.lo << "–" << c.hi << " on " << c.track;
    }
}

TEST(WeatherRangeBar, ExtremeTemperaturesAreComputedWithoutOverflow)
{
    constexpr std::int64_t low = -9'000'000'000'000'000'000;
    constexpr std::int64_t high = 9'000'000'000'000'000'000;
    const WeatherRangeBar::Placement whole = WeatherRangeBar::place(low, high, low, high, 100);
    EXPECT_DOUBLE_EQ(whole.x, 0);
    EXPECT_DOUBLE_EQ(whole.width, 100);
    const WeatherRangeBar::Placement top = WeatherRangeBar::place(high, high, low, high, 100);
    EXPECT_DOUBLE_EQ(top.x + top.width, 100);
    expectColour(WeatherInk::tempColor(high, low, high), rgb(0.97, 0.60, 0.28), "the week's high");
    expectColour(WeatherInk::tempColor(low, low, high), rgb(0.32, 0.66, 0.96), "the week's low");
    expectColour(WeatherInk::tempColor(0, low, high), rgb(0.645, 0.63, 0.62), "the middle");
    expectColour(WeatherInk::tempColor(std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min(),
                                       std::numeric_limits<std::int64_t>::max()),
                 rgb(0.97, 0.60, 0.28), "the extremes of the integer");
}

TEST(WeatherInk, AWeekWithoutRangeTakesTheMiddleColourAndHeadsDifferByNightOnlyForClearAndPartly)
{
    expectColour(WeatherInk::tempColor(10, 10, 10), rgb(0.645, 0.63, 0.62), "lo == hi");
    expectColour(WeatherInk::tempColor(30, 20, 10), rgb(0.645, 0.63, 0.62), "lo > hi");
    struct Case {
        WxCategory category;
        QColor dayFirst, nightFirst;
    };
    const Case cases[] = {
        {WxCategory::clear, rgb(0.29, 0.56, 0.85), rgb(0.12, 0.17, 0.30)},
        {WxCategory::partly, rgb(0.35, 0.50, 0.74), rgb(0.16, 0.20, 0.31)},
        {WxCategory::fog, rgb(0.36, 0.40, 0.46), rgb(0.36, 0.40, 0.46)},
        {WxCategory::rain, rgb(0.25, 0.36, 0.49), rgb(0.25, 0.36, 0.49)},
        {WxCategory::snow, rgb(0.48, 0.58, 0.69), rgb(0.48, 0.58, 0.69)},
        {WxCategory::storm, rgb(0.23, 0.21, 0.31), rgb(0.23, 0.21, 0.31)},
    };
    for (const Case &c : cases) {
        const std::string name = std::to_string(int(c.category));
        expectColour(WeatherInk::headGradient({c.category, true}).first, c.dayFirst, "day " + name);
        expectColour(WeatherInk::headGradient({c.category, false}).first, c.nightFirst, "night " + name);
    }
    expectColour(WeatherInk::headGradient({WxCategory::drizzle, true}).second, rgb(0.15, 0.22, 0.30), "drizzle's second colour");
}

TEST(WeatherPageKind, DataWinsOverThePhaseAndAPageWithoutDataSaysWhy)
{
    struct Case {
        CityWeather::Phase phase;
        bool snapshot;
        WeatherPageKind kind;
    };
    const Case cases[] = {
        {CityWeather::Phase::failed, true, WeatherPageKind::forecast},   {CityWeather::Phase::needsCity, true, WeatherPageKind::forecast},
        {CityWeather::Phase::loading, true, WeatherPageKind::forecast},  {CityWeather::Phase::needsCity, false, WeatherPageKind::needsCity},
        {CityWeather::Phase::failed, false, WeatherPageKind::failure},   {CityWeather::Phase::idle, false, WeatherPageKind::loading},
        {CityWeather::Phase::loading, false, WeatherPageKind::loading},  {CityWeather::Phase::ready, false, WeatherPageKind::loading},
    };
    for (const Case &c : cases) {
        CityWeather entry;
        entry.phase = c.phase;
        if (c.snapshot)
            entry.snapshot = WeatherSnapshot();
        EXPECT_EQ(weatherPageKind(entry), c.kind) << int(c.phase) << " with data " << c.snapshot;
    }
}

TEST(WeatherPageText, TheAgeCountsWholeMinutesAndNeverGoesNegative)
{
    test::ChosenLanguage english("en");
    const double now = 1'700'000'000;
    struct Case {
        double secondsAgo;
        QString text;
    };
    const Case cases[] = {
        {30, "Updated just now"},   {59 * 60, "Updated 59 min ago"}, {60 * 60, "Updated 1 h ago"},
        {119 * 60, "Updated 1 h ago"}, {179 * 60, "Updated 2 h ago"}, {-600, "Updated just now"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(WeatherPageText::updatedText(now - c.secondsAgo, now), c.text) << c.secondsAgo;
    EXPECT_EQ(WeatherPageText::updatedText(std::nullopt, now), std::nullopt);
}

TEST(WeatherPageText, StatisticsAndTimesAreInThePlacesZoneAndTheApplicationsLanguage)
{
    test::ChosenLanguage english("en");
    const QTimeZone tokyo(9 * 3600);
    const WeatherSnapshot snapshot = snapshotAt(tokyo);
    const auto stats = WeatherPageText::stats(snapshot, false);
    const QStringList values = [&] {
        QStringList out;
        for (const WeatherStat &stat : stats)
            out << stat.value;
        return out;
    }();
    EXPECT_EQ(values, (QStringList{"40%", "—", "6:40\u202FPM", "—", "61%", "12 km/h"}));
    EXPECT_EQ(WeatherPageText::stats(snapshot, true)[5].value, "12 mph");
    EXPECT_EQ(stats[1].symbol, "sunrise");
    EXPECT_EQ(WeatherPageText::hourText(QDateTime(QDate(2024, 5, 1), QTime(5, 0), Qt::UTC), tokyo), "2\u202FPM");
    EXPECT_EQ(WeatherPageText::weekdayText(QDateTime(QDate(2024, 5, 1), QTime(20, 0), Qt::UTC), tokyo), "Thu");
    {
        test::ChosenLanguage german("de");
        EXPECT_EQ(WeatherPageText::clockText(snapshot.sunset, tokyo), "18:40");
    }
    EXPECT_EQ(WeatherPageText::precipitation(19), "");
    EXPECT_EQ(WeatherPageText::precipitation(20), "20%");
    EXPECT_EQ(WeatherPageText::degrees(-3), "-3°");
}

TEST(WeatherDragPager, OnlyLongMostlyHorizontalDragsPage)
{
    struct Case {
        QPointF translation;
        int delta;
    };
    const Case cases[] = {
        {{-60, 10}, +1}, {{60, -10}, -1}, {{-40, 0}, 0}, {{-60, 55}, 0}, {{-45, 0}, +1}, {{-44, 0}, 0}, {{-60, 52}, 0}, {{-60, 51}, +1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(WeatherDragPager::pageDelta(c.translation), c.delta) << c.translation.x() << "," << c.translation.y();
}
