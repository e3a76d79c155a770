#include "DAVev/Core/L10n.h"
#include "DAVev/Core/LocalizationManager.h"
#include "DAVev/Panel/HoverFade.h"
#include "DAVev/Core/PermissionUI.h"
#include "DAVev/Panel/PanelLabel.h"
#include "DAVev/Panel/PanelTransition.h"
#include "DAVev/Panel/SymbolBadge.h"
#include "DAVev/Panel/ThemeStore.h"
#include "DAVev/Weather/WeatherCityManager.h"
#include "DAVev/Weather/WeatherForecastPage.h"
#include "DAVev/Weather/WeatherHourlyStrip.h"
#include "DAVev/Weather/WeatherManagerRow.h"
#include "DAVev/Weather/WeatherPageDots.h"
#include "DAVev/Weather/WeatherPanelController.h"
#include "DAVev/Weather/WeatherPanelView.h"
#include "DAVev/Weather/WeatherService.h"
#include "DAVev/Weather/WeatherSettings.h"
#include "Platform/Runtime/Preferences.h"
#include "tests/Support/ChosenLanguage.h"
#include "tests/Support/FakeApplicationActivation.h"
#include "tests/Support/FakeHttpTransport.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/FakePositionSource.h"
#include "tests/Support/FakeScreens.h"
#include "tests/Support/ManualScheduler.h"
#include "tests/Support/QtPrinters.h"
#include "tests/Support/Snapshot.h"
#include "tests/Weather/WeatherFixtures.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace tavrix;
using platform::HttpError;
using platform::HttpRequest;
using test::FakeHttpTransport;
using test::LogCapture;

namespace {

const SavedPlace oslo{"Oslo", 59.9139, 10.7522};
const SavedPlace lima{"Lima", -12.0464, -77.0428};
const SavedPlace perth{"Perth", -31.9523, 115.8613};

// A forecast with the values the page tests read: rain chances 19 and 20, UV 0, no sunrise.
QByteArray testForecast()
{
    nlohmann::json document = test::smallForecast();
    document["hourly"]["precipitation_probability"] = {19, 20};
    document["current"]["wind_speed_10m"] = 12.0;
    document["daily"]["uv_index_max"] = {0.0, 0.0};
    document["daily"].erase("sunrise");
    return QByteArray::fromStdString(document.dump());
}

QByteArray geocodeAnswer(const std::vector<SavedPlace> &places)
{
    nlohmann::json results = nlohmann::json::array();
    for (const SavedPlace &place : places)
        results.push_back({{"name", place.name.toStdString()}, {"latitude", place.latitude}, {"longitude", place.longitude}});
    return QByteArray::fromStdString(nlohmann::json{{"results", results}}.dump());
}

QStringList labelsOf(const QWidget &widget)
{
    QStringList out;
    for (const QLabel *label : widget.findChildren<QLabel *>())
        if (label->isVisibleTo(&widget) && !label->text().isEmpty())
            out << label->text();
    return out;
}

QStringList titlesOf(const QList<QAbstractButton *> &buttons)
{
    QStringList out;
    for (const QAbstractButton *button : buttons)
        out << button->text();
    return out;
}

class WeatherPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        http.setHandler([this](const HttpRequest &request) -> platform::HttpResult {
            if (request.url.path() == "/v1/search") {
                searches << QUrlQuery(request.url).queryItemValue("name", QUrl::FullyDecoded);
                if (searchError)
                    return *searchError;
                return FakeHttpTransport::ok(geocodeAnswer(found));
            }
            ++forecasts;
            if (forecastError)
                return *forecastError;
            return FakeHttpTransport::ok(forecastBody);
        });
    }

    void showSettled()
    {
        panel.show();
        scheduler.advance(1);
        QCoreApplication::processEvents();
    }
    WeatherPanelView &view() { return *panel.view(); }
    WeatherForecastPage *forecastPage() { return qobject_cast<WeatherForecastPage *>(view().page()); }
    WeatherStateScreen *stateScreen() { return qobject_cast<WeatherStateScreen *>(view().page()); }
    WeatherCityManager &manager() { return *view().manager(); }
    void press(Qt::Key key) { QTest::keyClick(panel.window()->windowHandle(), key); }
    void settle()
    {
        scheduler.advance(1);
        QCoreApplication::processEvents();
    }

    // A precise (touchpad) or plain (mouse wheel) scroll over the panel.
    void wheel(QPoint pixels, QPoint angle = {})
    {
        QWindow *window = panel.window()->windowHandle();
        const QPointF local = QRectF(QPointF(0, 0), QSizeF(window->size())).center();
        QWheelEvent event(local, window->mapToGlobal(local), pixels, angle.isNull() ? pixels * 8 : angle, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(window, &event);
    }
    void drag(QWidget &widget, QPointF translation)
    {
        const QPointF from(widget.width() / 2.0, widget.height() / 2.0);
        const QPointF to = from + translation;
        const auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
            QMouseEvent event(type, at, widget.mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
            QCoreApplication::sendEvent(&widget, &event);
        };
        send(QEvent::MouseButtonPress, from, Qt::LeftButton);
        send(QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
        send(QEvent::MouseMove, to, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, to, Qt::NoButton);
        QCoreApplication::processEvents();
    }
    void threePages()
    {
        settings.setPlaces({oslo, lima});
        settings.setSelection(1);
    }

    test::ChosenLanguage english{"en"};
    test::ManualScheduler scheduler;
    FakeHttpTransport http;
    test::FakePositionSource positions{scheduler};
    test::FakeApplicationActivation activation;
    PermissionUI permissionUI{scheduler, activation};
    platform::Preferences preferences{platform::Preferences::defaultPath()};
    QString measurementLocale = QStringLiteral("en_GB.UTF-8");
    WeatherSettings settings{preferences, [this] { return measurementLocale; }};
    ThemeStore themeStore{preferences};
    test::FakeScreens screens{QRect(0, 0, 1440, 900)};
    QByteArray forecastBody = testForecast();
    std::optional<HttpError> forecastError;
    std::vector<SavedPlace> found;
    QStringList searches;
    std::optional<platform::HttpError> searchError;
    int forecasts = 0;
    int focusReturns = 0;
    bool reduceMotion = false;
    WeatherPanelController panel{themeStore,
                                 {
                                     .http = http,
                                     .scheduler = scheduler,
                                     .screens = screens,
                                     .positions = positions,
                                     .permissionUI = permissionUI,
                                     .settings = settings,
                                     .rememberFocus = [this] { return std::function<void()>([this] { ++focusReturns; }); },
                                     .locationSettings = [] { return std::optional<QString>("Allow location in the desktop's privacy settings."); },
                                     .reduceMotion = [this] { return reduceMotion; },
                                     .endpoints = WeatherEndpoints(),
                                     .preprompt = [](LocationProvider::Action proceed, LocationProvider::Action) { proceed(); },
                                 }};
};

} // namespace

TEST_F(WeatherPanelTest, ShowOpensTheClampedPageOnceWithoutRewritingTheSelection)
{
    settings.setPlaces({oslo, lima});
    settings.setSelection(5);
    showSettled();
    EXPECT_EQ(panel.window()->size(), QSize(444, 704));
    EXPECT_EQ(panel.interaction().id(), QStringLiteral("panel.weather"));
    EXPECT_EQ(settings.selection(), 5);
    EXPECT_EQ(view().dest(), WeatherDestination::saved(lima));
    EXPECT_EQ(forecasts, 1) << "one load per show";
    ASSERT_TRUE(forecastPage());
    EXPECT_EQ(view().dots()->dots().size(), 3);
    test::Snapshot::onDark(*panel.window(), QStringLiteral("weather-forecast-page"));
}

TEST_F(WeatherPanelTest, AHideThenAShowWithinTheFadeKeepsThePanelUpWithoutGivingFocusBack)
{
    showSettled();
    panel.hide(true);
    scheduler.advance(0.2);
    panel.show();
    scheduler.advance(1);
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(focusReturns, 0);
}

TEST_F(WeatherPanelTest, ATouchpadSwipePagesOncePerGestureAndNeverOverTheHourlyStrip)
{
    threePages();
    settings.setSelection(0);
    showSettled();
    wheel({-30, 0});
    EXPECT_EQ(settings.selection(), 0) << "30 points are not a swipe yet";
    wheel({-30, 0});
    EXPECT_EQ(settings.selection(), 1) << "one page at 60";
    for (int i = 0; i < 5; ++i)
        wheel({-28, 0});
    EXPECT_EQ(settings.selection(), 1) << "one page per gesture, however far it goes";
    scheduler.advance(0.3);
    wheel({-60, 0});
    EXPECT_EQ(settings.selection(), 2) << "a pause ends the gesture";
    scheduler.advance(0.3);
    wheel({60, 10});
    EXPECT_EQ(settings.selection(), 1) << "to the right: the previous page";
    scheduler.advance(0.3);
    wheel({}, {-480, 0});
    EXPECT_EQ(settings.selection(), 1) << "a mouse wheel never pages";
    wheel({0, -90});
    EXPECT_EQ(settings.selection(), 1) << "vertical scrolling never pages";
    scheduler.advance(0.3);
    wheel({-30, 0});
    panel.hide(false);
    settle();
    panel.show();
    settle();
    wheel({-30, 0});
    EXPECT_EQ(settings.selection(), 1) << "a hide ends the gesture";

    settle();
    ASSERT_TRUE(forecastPage());
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(&forecastPage()->hourly(), &enter);
    EXPECT_TRUE(panel.service().pointerOverHourly());
    wheel({-200, 0});
    EXPECT_EQ(settings.selection(), 1) << "the strip scrolls instead";
}

TEST_F(WeatherPanelTest, ArrowsPageWithoutWrappingAndReachTheSearchFieldWhileTheManagerIsOpen)
{
    threePages();
    settings.setSelection(2);
    showSettled();
    QSignalSpy written(&settings, &WeatherSettings::selectionChanged);
    press(Qt::Key_Right);
    EXPECT_EQ(written.count(), 0) << "the last page stays";
    EXPECT_TRUE(panel.isVisible());
    press(Qt::Key_Left);
    EXPECT_EQ(settings.selection(), 1);

    view().openManager();
    settle();
    QLineEdit &field = manager().field();
    ASSERT_TRUE(field.hasFocus());
    field.setText(QStringLiteral("abc"));
    press(Qt::Key_Left);
    EXPECT_EQ(field.cursorPosition(), 2) << "the caret moves instead of the page";
    EXPECT_EQ(settings.selection(), 1);
    press(Qt::Key_Escape);
    EXPECT_FALSE(panel.service().searchOpen());
    EXPECT_TRUE(panel.isVisible());
    press(Qt::Key_Escape);
    EXPECT_FALSE(panel.interaction().isActive());
    scheduler.advance(0.24);
    EXPECT_FALSE(panel.isVisible());
    EXPECT_EQ(focusReturns, 1);
}

TEST_F(WeatherPanelTest, DragsOnTheHeadAndDotsPageButNeverPastTheEnds)
{
    showSettled();
    EXPECT_EQ(view().dots(), nullptr) << "a single page has no dots";
    drag(*view().page(), {-80, 0});
    EXPECT_EQ(settings.selection(), 0);

    threePages();
    settle();
    struct Case {
        QPointF translation;
        int selection;
    };
    const Case cases[] = {{{-60, 10}, 2}, {{-40, 0}, 2}, {{60, 55}, 2}, {{60, -10}, 1}};
    for (const Case &c : cases) {
        ASSERT_TRUE(forecastPage());
        drag(forecastPage()->hero(), c.translation);
        settle();
        EXPECT_EQ(settings.selection(), c.selection) << c.translation.x() << "," << c.translation.y();
    }
    drag(forecastPage()->hourly(), {-80, 0});
    drag(forecastPage()->daily(), {-80, 0});
    EXPECT_EQ(settings.selection(), 1) << "the body never pages";

    QSignalSpy written(&settings, &WeatherSettings::selectionChanged);
    view().dots()->dots().at(1)->click();
    EXPECT_EQ(written.count(), 0) << "the current page's dot changes nothing";
    view().dots()->dots().at(2)->click();
    EXPECT_EQ(settings.selection(), 2);
}

TEST_F(WeatherPanelTest, AForecastPageShowsTheHoursDaysAndStatisticsInTheChosenUnit)
{
    settings.setUnit(WeatherUnit::celsius);
    settings.setPlaces({oslo});
    settings.setSelection(1);
    showSettled();
    ASSERT_TRUE(forecastPage());
    const QList<QStringList> hours = forecastPage()->hourly().columnTexts();
    ASSERT_EQ(hours.size(), 2);
    EXPECT_EQ(hours[0], (QStringList{"Now", "21°", ""}));
    EXPECT_EQ(hours[1].mid(1), (QStringList{"22°", "20%"}));
    EXPECT_EQ(forecastPage()->dailyTexts().front(), (QStringList{"Today", "14°", "24°"}));
    const QList<QStringList> stats = forecastPage()->statTexts();
    ASSERT_EQ(stats.size(), 6);
    EXPECT_EQ(stats[1][0], "—") << "no sunrise";
    EXPECT_EQ(stats[3][0], "—") << "UV 0";
    EXPECT_EQ(stats[5][0], "12 km/h");
    EXPECT_TRUE(labelsOf(forecastPage()->hero()).contains("°C"));
    EXPECT_TRUE(labelsOf(forecastPage()->hero()).contains("Updated just now"));

    http.setLatency(scheduler, [](const HttpRequest &) { return 1.0; });
    settings.setUnit(WeatherUnit::fahrenheit);
    EXPECT_EQ(view().shownKind(), WeatherPageKind::loading);
    settle();
    ASSERT_TRUE(forecastPage());
    EXPECT_TRUE(labelsOf(forecastPage()->hero()).contains("°F"));
    EXPECT_EQ(forecastPage()->statTexts()[5][0], "12 mph");
    EXPECT_TRUE(http.requests().back().url.toEncoded().contains("temperature_unit=fahrenheit"));

    struct Case {
        QString locale;
        QString unit;
        QString speed;
    };
    for (const Case &c : {Case{"en_US.UTF-8", "°F", "12 mph"}, Case{"de_DE.UTF-8", "°C", "12 km/h"}}) {
        measurementLocale = c.locale;
        settings.setUnit(WeatherUnit::automatic);
        settle();
        ASSERT_TRUE(forecastPage()) << c.locale.toStdString();
        EXPECT_TRUE(labelsOf(forecastPage()->hero()).contains(c.unit)) << c.locale.toStdString();
        EXPECT_EQ(forecastPage()->statTexts()[5][0], c.speed) << c.locale.toStdString();
        settings.setUnit(WeatherUnit::celsius);
        settle();
    }
}

TEST_F(WeatherPanelTest, MoreThanADayOfHoursShowsTwentyFourColumnsFromNow)
{
    forecastBody = test::weekForecast();
    settings.setPlaces({oslo});
    settings.setSelection(1);
    showSettled();
    ASSERT_TRUE(forecastPage());
    const QList<QStringList> hours = forecastPage()->hourly().columnTexts();
    EXPECT_EQ(hours.size(), 24);
    EXPECT_EQ(hours.front().front(), "Now");
}

TEST_F(WeatherPanelTest, APageWithDataKeepsItWhenARefreshFailsAndANewPageShowsWhyItFailed)
{
    settings.setPlaces({oslo, lima});
    settings.setSelection(1);
    showSettled();
    ASSERT_TRUE(forecastPage());
    forecastError = HttpError{HttpError::Kind::tlsFailure, "certificate rejected", 6};
    panel.service().forceRefresh(view().dest());
    settle();
    EXPECT_EQ(view().shownKind(), WeatherPageKind::forecast) << "the old forecast stays";

    press(Qt::Key_Right);
    settle();
    ASSERT_TRUE(stateScreen());
    EXPECT_EQ(view().shownKind(), WeatherPageKind::failure);
    EXPECT_EQ(stateScreen()->message(), "Couldn't load the weather.\nURLError 6") << "the service's message";
    ASSERT_EQ(titlesOf(stateScreen()->buttons()), QStringList{"Refresh"});
    test::Snapshot::onDark(*panel.window(), QStringLiteral("weather-failure"));
    const int before = forecasts;
    stateScreen()->buttons().front()->click();
    EXPECT_EQ(forecasts, before + 1) << "retry loads even right after a failure";
    forecastError.reset();
    stateScreen()->buttons().front()->click();
    EXPECT_EQ(view().shownKind(), WeatherPageKind::forecast);
}

TEST_F(WeatherPanelTest, ARefusedLocationOffersSettingsAndACityAndAMissingOneOnlyACity)
{
    positions.currentStatus = platform::AuthorizationStatus::denied;
    showSettled();
    ASSERT_TRUE(stateScreen());
    EXPECT_EQ(view().shownKind(), WeatherPageKind::needsCity);
    EXPECT_EQ(stateScreen()->message(), L("weather.locDenied"));
    EXPECT_EQ(titlesOf(stateScreen()->buttons()), (QStringList{"Location Settings", "Add City"}));
    test::Snapshot::onDark(*panel.window(), QStringLiteral("weather-location-refused"));
    stateScreen()->buttons().at(0)->click();
    EXPECT_TRUE(stateScreen()->instructions()->isVisibleTo(stateScreen()));
    EXPECT_EQ(stateScreen()->instructions()->text(), "Allow location in the desktop's privacy settings.");
    stateScreen()->buttons().at(1)->click();
    EXPECT_TRUE(panel.service().searchOpen());
    press(Qt::Key_Escape);

    positions.currentStatus = platform::AuthorizationStatus::authorized;
    panel.service().forceRefresh(view().dest());
    EXPECT_EQ(view().shownKind(), WeatherPageKind::loading);
    positions.fail(QStringLiteral("no fix"));
    settle();
    ASSERT_TRUE(stateScreen());
    EXPECT_EQ(stateScreen()->message(), L("weather.needCity"));
    EXPECT_EQ(titlesOf(stateScreen()->buttons()), QStringList{"Add City"});
}

TEST_F(WeatherPanelTest, WithoutALocationServiceThePageSaysSoAndOffersOnlyACity)
{
    positions.currentStatus = platform::AuthorizationStatus::restricted;
    showSettled();
    ASSERT_TRUE(stateScreen());
    EXPECT_EQ(view().shownKind(), WeatherPageKind::needsCity);
    EXPECT_EQ(stateScreen()->message(), L("weather.locNoService"));
    EXPECT_NE(stateScreen()->message(), L("weather.locDenied"));
    EXPECT_TRUE(stateScreen()->message().contains("GeoClue"));
    EXPECT_EQ(titlesOf(stateScreen()->buttons()), QStringList{"Add City"});
    test::Snapshot::onDark(*panel.window(), QStringLiteral("weather-no-location-service"));
}

TEST_F(WeatherPanelTest, TypingSearchesOnceAfterThePauseAndBlanksShowThePages)
{
    showSettled();
    view().openManager();
    settle();
    EXPECT_EQ(manager().countLabel().text(), "0/10");
    QLineEdit &field = manager().field();
    for (const char *letter : {"P", "a", "r"}) {
        field.insert(letter);
        scheduler.advance(0.1);
    }
    scheduler.advance(0.15);
    EXPECT_TRUE(searches.isEmpty()) << "0.25 s after the last letter";
    scheduler.advance(0.1);
    EXPECT_EQ(searches, QStringList{"Par"}) << "one search, 0.3 s after the last letter";

    found = {oslo};
    field.setText(QStringLiteral("Os"));
    scheduler.advance(0.1);
    field.clear();
    EXPECT_FALSE(manager().showsResults()) << "the pages show at once";
    settle();
    EXPECT_FALSE(manager().showsResults());
    EXPECT_EQ(manager().pageRows().size(), 1);
    field.setText(QStringLiteral(" \t "));
    settle();
    EXPECT_FALSE(manager().showsResults());
    EXPECT_EQ(manager().pageRows().front()->deleteButton(), nullptr) << "the automatic page cannot be deleted";
}

TEST_F(WeatherPanelTest, AnOfflineSearchSaysSoAndLogsWhy)
{
    LogCapture log;
    showSettled();
    view().openManager();
    settle();
    searchError = platform::HttpError{platform::HttpError::Kind::notConnected, QStringLiteral("Network unreachable"), 99};
    manager().field().setText(QStringLiteral("Paris"));
    settle();
    const auto *failure = manager().findChild<QLabel *>(QStringLiteral("searchFailure"));
    ASSERT_TRUE(failure) << "the search showed nothing";
    EXPECT_EQ(failure->text(), L("weather.err.offline"));
    EXPECT_TRUE(log.errors().contains(QStringLiteral("weather: city search failed: Network unreachable"))) << log.errors().join('\n').toStdString();

    searchError.reset();
    found = {oslo};
    manager().field().setText(QStringLiteral("Oslo"));
    settle();
    EXPECT_EQ(manager().findChild<QLabel *>(QStringLiteral("searchFailure")), nullptr) << "an answered search shows its places alone";
}

TEST_F(WeatherPanelTest, AFullListDisablesNewResultsAndASavedResultSelectsItsPage)
{
    std::vector<SavedPlace> ten;
    for (int i = 0; i < 10; ++i)
        ten.push_back({QStringLiteral("Place %1").arg(i), 10.0 + i, 20.0});
    settings.setPlaces(ten);
    showSettled();
    view().openManager();
    settle();
    EXPECT_EQ(manager().countLabel().text(), "10/10");
    found = {{"Place Three", 13.0002, 19.9996}, {"Elsewhere", 50, 50}};
    manager().field().setText(QStringLiteral("Pla"));
    settle();
    ASSERT_TRUE(manager().showsResults());
    ASSERT_TRUE(manager().fullNote());
    EXPECT_TRUE(manager().fullNote()->text().contains("10"));
    QAbstractButton *saved = nullptr;
    QAbstractButton *unsaved = nullptr;
    for (QAbstractButton *row : manager().resultRows())
        (row->text().startsWith("Place Three") ? saved : unsaved) = row;
    ASSERT_TRUE(saved && unsaved);
    EXPECT_TRUE(saved->isEnabled()) << "a saved result stays clickable";
    EXPECT_FALSE(unsaved->isEnabled());
    test::Snapshot::onDark(*panel.window(), QStringLiteral("weather-manager-full"));
    saved->click();
    EXPECT_EQ(settings.places().size(), 10u);
    EXPECT_EQ(settings.selection(), 4);
    EXPECT_FALSE(panel.service().searchOpen());
}

TEST_F(WeatherPanelTest, DeletingKeepsTheManagerOpenAndPickingTheShownPageWritesNothing)
{
    settings.setPlaces({oslo, lima, perth});
    settings.setSelection(2);
    showSettled();
    view().openManager();
    settle();
    QList<WeatherManagerRow *> rows = manager().pageRows();
    ASSERT_EQ(rows.size(), 4);
    EXPECT_TRUE(rows[2]->isSelected());
    rows[2]->hover().setHovering(true);
    ASSERT_TRUE(rows[2]->deleteButton());
    EXPECT_TRUE(rows[2]->deleteButton()->isVisibleTo(rows[2]));
    rows[2]->deleteButton()->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(settings.places(), (std::vector<SavedPlace>{oslo, perth}));
    EXPECT_TRUE(panel.service().searchOpen());
    const int selection = settings.selection();

    const int loads = forecasts;
    QSignalSpy written(&settings, &WeatherSettings::selectionChanged);
    manager().pageRows().at(selection)->mainButton().click();
    EXPECT_EQ(written.count(), 0);
    EXPECT_FALSE(panel.service().searchOpen());
    settle();
    EXPECT_EQ(forecasts, loads) << "no reload";
}

TEST_F(WeatherPanelTest, ASearchPendingWhenTheManagerClosesNeverFillsItAgain)
{
    http.setLatency(scheduler, [](const HttpRequest &request) { return request.url.path() == "/v1/search" ? 0.5 : 0.0; });
    found = {oslo};
    showSettled();
    view().openManager();
    settle();
    manager().field().setText(QStringLiteral("Osl"));
    scheduler.advance(0.35);
    ASSERT_EQ(searches.size(), 1) << "asked, not answered";
    panel.service().setSearchOpen(false);
    view().openManager();
    scheduler.advance(0.5);
    ASSERT_EQ(searches.size(), 1);
    manager().field().setText(QStringLiteral("O"));
    EXPECT_TRUE(manager().showsResults());
    EXPECT_TRUE(manager().resultRows().isEmpty()) << "the earlier answer is dropped";
}

TEST_F(WeatherPanelTest, ReduceMotionSwitchesAnimationsOffAndALanguageChangeClearsTheSearch)
{
    threePages();
    showSettled();
    view().goTo(2);
    EXPECT_TRUE(view().isAnimating());
    settle();
    reduceMotion = true;
    view().goTo(1);
    EXPECT_FALSE(view().isAnimating());
    view().openManager();
    EXPECT_TRUE(view().overlayShown());
    EXPECT_FALSE(view().isAnimating());

    manager().field().setText(QStringLiteral("Li"));
    LocalizationManager::shared().set(AppLanguage::zhHans);
    QCoreApplication::processEvents();
    ASSERT_TRUE(view().manager());
    EXPECT_TRUE(manager().field().text().isEmpty());
    EXPECT_EQ(manager().pageRows().front()->title(), "我的位置");
    LocalizationManager::shared().set(AppLanguage::system);
}

TEST_F(WeatherPanelTest, NothingOfThePanelStaysOnTheClockAfterAHide)
{
    threePages();
    showSettled();
    wheel({-10, 0});
    view().goTo(2);
    view().openManager();
    manager().field().setText(QStringLiteral("Ro"));
    ASSERT_GT(scheduler.pendingCount(), 0u);
    panel.hide(true);
    scheduler.advance(PanelTransition::orderOutDelay);
    QCoreApplication::processEvents();
    EXPECT_FALSE(panel.isVisible());
    EXPECT_EQ(scheduler.pendingCount(), 0u);
    scheduler.advance(5);
    EXPECT_TRUE(searches.isEmpty());
}

// Inside the panel's card an opacity effect draws nothing: the manager and a row's delete
// mark fade by being drawn dimmer.
TEST_F(WeatherPanelTest, TheManagerAndTheDeleteMarkAreDrawnWhileTheyFade)
{
    settings.setPlaces({oslo, lima});
    showSettled();
    const QImage before = panel.window()->grab().toImage();
    view().openManager();
    scheduler.advance(WeatherPanelView::overlayDuration / 2);
    QCoreApplication::processEvents();
    ASSERT_TRUE(view().isAnimating());
    const QImage halfway = test::Snapshot::onDark(*panel.window(), QStringLiteral("weather-manager-halfway"));
    ASSERT_EQ(halfway.size(), before.size());
    int changed = 0;
    for (int y = 0; y < before.height(); y += 2)
        for (int x = 0; x < before.width(); x += 2)
            changed += before.pixel(x, y) != halfway.pixel(x, y);
    EXPECT_GT(changed, before.width() * before.height() / 40) << "the fading manager is not drawn";
    settle();
    EXPECT_TRUE(manager().field().hasFocus());

    WeatherManagerRow *row = manager().pageRows().at(1);
    ASSERT_TRUE(row->deleteButton());
    auto *mark = row->deleteButton()->findChild<SymbolBadge *>();
    ASSERT_TRUE(mark);
    EXPECT_EQ(mark->opacity(), 0);
    row->hover().setHovering(true);
    scheduler.advance(0.05);
    EXPECT_GT(mark->opacity(), 0);
    EXPECT_EQ(mark->graphicsEffect(), nullptr);
    EXPECT_EQ(row->deleteButton()->graphicsEffect(), nullptr);
    settle();
    EXPECT_EQ(mark->opacity(), 1);
}
