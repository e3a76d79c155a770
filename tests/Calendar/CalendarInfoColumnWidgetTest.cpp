#include "DAVev/Calendar/Almanac.h"
#include "DAVev/Calendar/CalendarInfoColumn.h"
#include "DAVev/Calendar/DeviceLocation.h"
#include "DAVev/Calendar/MoonDisc.h"
#include "tests/Calendar/CalendarPanelFixture.h"
#include "tests/Support/QtPrinters.h"
#include "tests/Support/Snapshot.h"

#include <QTest>

using namespace tavrix;
using tavrix::platform::AuthorizationStatus;
using tavrix::platform::GeoCoordinate;
using tavrix::test::berlin;
using tavrix::test::localDay;
using tavrix::test::Snapshot;
using tavrix::test::sydney;

namespace {

class CalendarInfoColumnTest : public test::CalendarPanelFixture {
protected:
    CalendarInfoColumn &makeColumn()
    {
        column = std::make_unique<CalendarInfoColumn>(
            CalendarInfoColumn::Sources{*model, settings, weather, *positions, *scheduler, reduceMotion()});
        column->resize(255, 360);
        return *column;
    }
    // The card text of a sun time in the system zone.
    static QString hm(const std::optional<QDateTime> &time)
    {
        return time ? time->toLocalTime().toString(QStringLiteral("HH:mm")) : QStringLiteral("—");
    }
    QString expectedSunrise(const SavedPlace &place) const
    {
        return hm(Almanac::sunTimes(model->selected(), place.latitude, place.longitude).rise);
    }

    std::unique_ptr<CalendarInfoColumn> column;
};

bool isLit(const QImage &image, QPointF point)
{
    const double ratio = image.devicePixelRatio();
    return qRed(image.pixel(int(point.x() * ratio), int(point.y() * ratio))) > 128;
}

} // namespace

TEST(MoonDiscTest, TheLitSideFollowsTheLunarDay)
{
    // Left edge, centre and right edge of the disc, on its middle row.
    struct Case {
        int lunarDay;
        bool left, centre, right;
    } const cases[] = {
        {1, false, false, false}, // new moon: all dark
        {9, false, true, true},   // waxing: lit from the right
        {15, true, true, true},   // almost full
        {16, true, true, true},   // full, now waning
        {22, true, true, false},  // waning: lit from the left
        {27, true, false, false},
    };
    const double side = MoonDisc::discSide;
    for (const Case &c : cases) {
        const QImage moon = MoonDisc::render(side, Almanac::moonFraction(c.lunarDay), Almanac::moonWaxing(c.lunarDay));
        const double row = side / 2;
        EXPECT_EQ(isLit(moon, {8, row}), c.left) << "day " << c.lunarDay;
        EXPECT_EQ(isLit(moon, {side / 2, row}), c.centre) << "day " << c.lunarDay;
        EXPECT_EQ(isLit(moon, {side - 8, row}), c.right) << "day " << c.lunarDay;
        EXPECT_EQ(qAlpha(moon.pixel(1, 1)), 0) << "outside the disc stays clear";
    }
}

TEST_F(CalendarInfoColumnTest, TheMoonOfTheSelectedDayEasesInUnlessMotionIsReduced)
{
    startOn(2024, 2, 10); // 正月初一: a new moon
    CalendarInfoColumn &info = makeColumn();
    scheduler->advance(1);
    MoonDisc &moon = info.moon();
    QImage image = Snapshot::onDark(moon, QStringLiteral("calendar-moon-new"));
    EXPECT_FALSE(isLit(image, QRectF(moon.rect()).center()));

    model->select(localDay(2024, 2, 24)); // 正月十五
    EXPECT_TRUE(moon.isAnimating());
    scheduler->advance(MoonDisc::phaseDuration);
    EXPECT_FALSE(moon.isAnimating());
    image = Snapshot::onDark(moon, QStringLiteral("calendar-moon-full"));
    EXPECT_TRUE(isLit(image, QRectF(moon.rect()).center()));
    EXPECT_TRUE(moon.waxing());

    motionReduced = true;
    model->select(localDay(2024, 2, 11));
    EXPECT_FALSE(moon.isAnimating());
    EXPECT_NEAR(moon.fraction(), Almanac::moonFraction(2), 1e-12);
}

TEST_F(CalendarInfoColumnTest, SunCoordinateTakesTheFirstPlaceAvailable)
{
    startOn(2025, 6, 1);
    const GeoCoordinate fix{48.85, 2.35};
    const GeoCoordinate atBerlin{berlin().latitude, berlin().longitude};
    const GeoCoordinate atSydney{sydney().latitude, sydney().longitude};
    struct Case {
        const char *what;
        std::optional<GeoCoordinate> device;
        std::vector<SavedPlace> places;
        int selection;
        std::optional<GeoCoordinate> expected;
    } const cases[] = {
        {"nothing at all", std::nullopt, {}, 0, std::nullopt},
        {"a device fix wins", fix, {berlin(), sydney()}, 2, fix},
        {"the saved place on show", std::nullopt, {berlin(), sydney()}, 2, atSydney},
        {"a selection past the end is clamped", std::nullopt, {berlin(), sydney()}, 9, atSydney},
        {"the automatic page falls back to the first place", std::nullopt, {sydney(), berlin()}, 0, atSydney},
        {"a negative selection is clamped to the automatic page", std::nullopt, {berlin()}, -3, atBerlin},
    };
    for (const Case &c : cases) {
        savePlaces(c.places, c.selection);
        EXPECT_EQ(CalendarInfoColumn::sunCoord(c.device, weather), c.expected) << c.what;
    }
}

TEST_F(CalendarInfoColumnTest, SunCardsShowThePlaceInUseAndFollowItsChanges)
{
    startOn(2025, 6, 21);
    CalendarInfoColumn &info = makeColumn();
    positions->currentStatus = AuthorizationStatus::denied;
    info.setLive(true);
    EXPECT_EQ(info.sunrise(), QStringLiteral("—"));
    EXPECT_EQ(info.sunset(), QStringLiteral("—"));

    savePlaces({berlin(), sydney()}, 2);
    EXPECT_EQ(info.sunrise(), expectedSunrise(sydney()));
    EXPECT_NE(info.sunrise(), expectedSunrise(berlin()));

    // The automatic page with one saved place: that place until the device has a fix.
    savePlaces({berlin()}, 0);
    EXPECT_EQ(info.sunrise(), expectedSunrise(berlin()));
    positions->deliver({berlin().latitude + 10, berlin().longitude});
    const SavedPlace north{QStringLiteral("fix"), berlin().latitude + 10, berlin().longitude};
    EXPECT_EQ(info.sunrise(), expectedSunrise(north));
    EXPECT_NE(info.sunrise(), expectedSunrise(berlin()));

    // Midsummer at 80° north: the sun never sets.
    positions->deliver({80, 15});
    EXPECT_EQ(info.sunrise(), QStringLiteral("—"));
    EXPECT_EQ(info.sunset(), QStringLiteral("—"));
}

TEST_F(CalendarInfoColumnTest, DeviceLocationAsksOnlyOnceThePositionWasGrantedInThisRun)
{
    startOn(2025, 6, 21);
    const GeoCoordinate fix{31.23, 121.47};
    struct Case {
        AuthorizationStatus status;
        std::optional<GeoCoordinate> lastFix;
        int requests;
        std::optional<GeoCoordinate> published;
    } const cases[] = {
        {AuthorizationStatus::authorized, std::nullopt, 0, std::nullopt}, // never asked for in this run
        {AuthorizationStatus::notDetermined, std::nullopt, 0, std::nullopt},
        {AuthorizationStatus::denied, fix, 0, std::nullopt},
        {AuthorizationStatus::restricted, fix, 0, std::nullopt},
        {AuthorizationStatus::authorized, fix, 1, fix},
    };
    for (const Case &c : cases) {
        test::FakePositionSource source(*scheduler);
        source.currentStatus = c.status;
        source.lastFix = c.lastFix;
        DeviceLocation location(source);
        location.refreshIfAuthorized();
        EXPECT_EQ(source.requests, c.requests);
        EXPECT_EQ(source.authorizationRequests, 0);
        EXPECT_EQ(location.coordinate(), c.published);
    }

    test::FakePositionSource source(*scheduler);
    source.lastFix = fix;
    DeviceLocation location(source);
    location.refreshIfAuthorized();
    source.fail(QStringLiteral("no fix"));
    EXPECT_EQ(location.coordinate(), fix);
    source.deliver({22.3, 114.2});
    EXPECT_EQ(location.coordinate(), (GeoCoordinate{22.3, 114.2}));
}

TEST_F(CalendarInfoColumnTest, IdentityOfTheSelectedDayInEitherStyle)
{
    startOn(2024, 2, 10);
    CalendarInfoColumn &info = makeColumn();
    EXPECT_EQ(info.dayText(), QStringLiteral("10"));
    EXPECT_EQ(info.monthLine(), QStringLiteral("2 月 · FEB"));
    EXPECT_EQ(info.weekdayText(), QStringLiteral("Saturday"));
    EXPECT_EQ(info.weekBadge(), QStringLiteral("Week 6"));
    EXPECT_EQ(info.lunarLine(), QStringLiteral("甲辰·龙 · 农历正月初一"));
    EXPECT_TRUE(info.showsYiJi());
    Snapshot::onDark(info, QStringLiteral("calendar-info-column-chinese"));

    model->select(localDay(2024, 3, 4));
    EXPECT_EQ(info.monthLine(), QStringLiteral("3 月 · MAR"));

    settings.setStyle(CalendarStyle::plain);
    EXPECT_TRUE(info.lunarLine().isEmpty());
    EXPECT_FALSE(info.showsYiJi());
    EXPECT_EQ(info.weekBadge(), QStringLiteral("Week 10"));
    EXPECT_EQ(info.sunrise(), QStringLiteral("—"));
    Snapshot::onDark(info, QStringLiteral("calendar-info-column-plain"));

    speak("zh-Hans");
    model->select(localDay(2024, 3, 5));
    EXPECT_EQ(info.weekdayText(), QStringLiteral("星期二"));
    EXPECT_EQ(info.weekBadge(), QStringLiteral("第 10 周"));
}

TEST_F(CalendarInfoColumnTest, AdviceShowsThreeFavourableAndAtMostTwoUnfavourableItems)
{
    startOn(2025, 3, 1);
    CalendarInfoColumn &info = makeColumn();
    bool sawOne = false, sawTwo = false;
    for (int day = 1; day <= 14; ++day) {
        model->select(localDay(2025, 3, day));
        const Almanac::YiJi advice = Almanac::yiJi(model->selected());
        EXPECT_EQ(info.yiText().count(QStringLiteral(" · ")), 2);
        EXPECT_EQ(info.yiText().split(QStringLiteral(" · ")), advice.yi.mid(0, 3));
        if (advice.ji.size() == 1) {
            sawOne = true;
            EXPECT_EQ(info.jiText(), advice.ji.front()) << "a single item has no separator";
        } else {
            sawTwo = true;
            EXPECT_EQ(info.jiText(), advice.ji.mid(0, 2).join(QStringLiteral(" · ")));
        }
    }
    EXPECT_TRUE(sawOne && sawTwo);
}

TEST_F(CalendarInfoColumnTest, TheClockTicksEverySecondOnlyWhileLive)
{
    startOn(2025, 3, 1);
    CalendarInfoColumn &info = makeColumn();
    info.setLive(true);
    EXPECT_EQ(info.clock(), QStringLiteral("10:00:00"));
    scheduler->advance(1);
    EXPECT_EQ(info.clock(), QStringLiteral("10:00:01"));
    scheduler->advance(61);
    EXPECT_EQ(info.clock(), QStringLiteral("10:01:02"));
    // The clock shows now whatever day is selected.
    model->select(localDay(2025, 3, 20));
    EXPECT_EQ(info.clock(), QStringLiteral("10:01:02"));

    info.setLive(false);
    scheduler->advance(1); // let the moon's easing end
    EXPECT_EQ(scheduler->pendingCount(), 0u);
    scheduler->advance(5);
    EXPECT_EQ(info.clock(), QStringLiteral("10:01:02"));
}
