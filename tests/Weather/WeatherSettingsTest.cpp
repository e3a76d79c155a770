#include "DAVev/Weather/WeatherSettings.h"
#include "Platform/Runtime/Preferences.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/QtPrinters.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using tavrix::SavedPlace;
using tavrix::WeatherDestination;
using tavrix::WeatherSettings;
using tavrix::WeatherUnit;
using tavrix::platform::Preferences;

namespace {

WeatherSettings::LocaleSource locale(const char *name)
{
    return [name] { return QString::fromLatin1(name); };
}

QByteArray placesJson(int count)
{
    QByteArray out = "[";
    for (int i = 0; i < count; ++i)
        out += (i ? "," : "") + QStringLiteral(R"({"name":"P%1","latitude":%1.5,"longitude":2})").arg(i).toUtf8();
    return out + "]";
}

std::vector<QString> names(const WeatherSettings &settings)
{
    std::vector<QString> out;
    for (const SavedPlace &place : settings.places())
        out.push_back(place.name);
    return out;
}

// Counts the writes of one key.
struct WriteCounter {
    explicit WriteCounter(Preferences &preferences)
    {
        QObject::connect(&preferences, &Preferences::changed, [this](const QString &key) { ++writes[key]; });
    }
    std::map<QString, int> writes;
};

const SavedPlace paris{"Paris", 48.8564, 2.3522};

} // namespace

TEST(WeatherSettings, StoredValuesAreReadAndRepaired)
{
    struct Case {
        const char *label;
        std::optional<QString> unit;
        std::optional<qint64> selection;
        QByteArray places;
        WeatherUnit expectedUnit;
        int expectedSelection;
    } const cases[] = {
        {"nothing stored", std::nullopt, std::nullopt, {}, WeatherUnit::automatic, 0},
        {"capital Celsius", "Celsius", std::nullopt, {}, WeatherUnit::automatic, 0},
        {"fahrenheit", "fahrenheit", std::nullopt, {}, WeatherUnit::fahrenheit, 0},
        {"selection beyond the places", "celsius", 7, placesJson(3), WeatherUnit::celsius, 3},
        {"negative selection", std::nullopt, -2, placesJson(3), WeatherUnit::automatic, 0},
        {"selection in range", std::nullopt, 2, placesJson(3), WeatherUnit::automatic, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        Preferences preferences(Preferences::defaultPath() + QString::fromLatin1(c.label));
        if (c.unit)
            preferences.set(WeatherSettings::unitKey, *c.unit);
        if (c.selection)
            preferences.set(WeatherSettings::selKey, *c.selection);
        if (!c.places.isEmpty())
            preferences.set(WeatherSettings::placesKey, c.places);
        WriteCounter counter(preferences);
        const WeatherSettings settings(preferences, locale("en_GB.UTF-8"));
        EXPECT_EQ(settings.unit(), c.expectedUnit);
        EXPECT_EQ(settings.selection(), c.expectedSelection);
        EXPECT_EQ(settings.destinations().size(), settings.places().size() + 1);
        EXPECT_TRUE(counter.writes.empty()) << "creation writes nothing back";
    }
    Preferences empty(Preferences::defaultPath() + "empty");
    const WeatherSettings settings(empty, locale("en_GB.UTF-8"));
    EXPECT_TRUE(settings.places().empty());
    EXPECT_EQ(settings.current(), WeatherDestination::automatic());
}

TEST(WeatherSettings, FahrenheitFollowsTheUnitAndTheMeasurementRegion)
{
    struct Case {
        WeatherUnit unit;
        const char *locale;
        bool fahrenheit;
    } const cases[] = {
        {WeatherUnit::automatic, "en_US.UTF-8", true},  {WeatherUnit::automatic, "en_GB.UTF-8", false},
        {WeatherUnit::automatic, "es_PW", true},        {WeatherUnit::automatic, "en", false},
        {WeatherUnit::automatic, "C", false},           {WeatherUnit::automatic, "", false},
        {WeatherUnit::celsius, "en_US.UTF-8", false},   {WeatherUnit::fahrenheit, "de_DE.UTF-8", true},
    };
    Preferences preferences(Preferences::defaultPath());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.locale);
        WeatherSettings settings(preferences, locale(c.locale));
        settings.setUnit(c.unit);
        EXPECT_EQ(settings.isFahrenheit(), c.fahrenheit);
    }
    QString current = "en_US";
    WeatherSettings settings(preferences, [&] { return current; });
    settings.setUnit(WeatherUnit::automatic);
    EXPECT_TRUE(settings.isFahrenheit());
    current = "fr_FR";
    EXPECT_FALSE(settings.isFahrenheit()) << "read on every call";
}

TEST(WeatherSettings, TheMeasurementLocaleComesFromTheEnvironmentInOrder)
{
    qputenv("LC_ALL", "");
    qputenv("LC_MEASUREMENT", "en_US.UTF-8");
    qputenv("LANG", "de_DE.UTF-8");
    EXPECT_EQ(tavrix::weatherUnit::systemMeasurementLocale(), "en_US.UTF-8");
    qputenv("LC_ALL", "en_LR");
    EXPECT_EQ(tavrix::weatherUnit::systemMeasurementLocale(), "en_LR");
    qunsetenv("LC_ALL");
    qunsetenv("LC_MEASUREMENT");
    EXPECT_EQ(tavrix::weatherUnit::systemMeasurementLocale(), "de_DE.UTF-8");
    qunsetenv("LANG");
}

TEST(WeatherSettings, AFullListTakesNoNewPlaceButSelectsASavedOne)
{
    Preferences preferences(Preferences::defaultPath());
    preferences.set(WeatherSettings::placesKey, placesJson(12));
    WeatherSettings settings(preferences, locale("en_GB"));
    ASSERT_EQ(settings.places().size(), 12u) << "not cut to ten on load";

    WriteCounter counter(preferences);
    EXPECT_FALSE(settings.addPlace(paris));
    EXPECT_EQ(settings.places().size(), 12u);
    EXPECT_EQ(settings.selection(), 0);
    EXPECT_TRUE(counter.writes.empty());

    EXPECT_TRUE(settings.addPlace(SavedPlace{"Fifth again", 4.5, 2}));
    EXPECT_EQ(settings.selection(), 5);
    EXPECT_EQ(settings.places()[4].name, "P4");
}

TEST(WeatherSettings, AddingComparesPlacesByTheirThreeDecimalKeys)
{
    EXPECT_EQ((SavedPlace{"", 48.85661, 2.35222}.key()), "48.857,2.352");
    EXPECT_EQ(paris.key(), "48.856,2.352");
    EXPECT_EQ((SavedPlace{"", -0.0004, 0}.key()), "-0.000,0.000");
    EXPECT_EQ((SavedPlace{"", 0.0004, -12.3456}.key()), "0.000,-12.346");
    EXPECT_EQ((SavedPlace{"", 48.8125, -2.0625}.key()), "48.812,-2.062") << "exact ties as the C library writes them";

    Preferences preferences(Preferences::defaultPath());
    WeatherSettings settings(preferences, locale("en_GB"));
    QSignalSpy placesSpy(&settings, &WeatherSettings::placesChanged);
    ASSERT_TRUE(settings.addPlace(paris));
    EXPECT_EQ(settings.selection(), 1);
    ASSERT_TRUE(settings.addPlace(SavedPlace{"Paris Centre", 48.85661, 2.35222}));
    EXPECT_EQ(settings.selection(), 2) << "another key: a new place";
    ASSERT_TRUE(settings.addPlace(SavedPlace{"Lutetia", 48.8561, 2.3524}));
    EXPECT_EQ(settings.selection(), 1) << "the same key selects the saved place";
    EXPECT_EQ(names(settings), (std::vector<QString>{"Paris", "Paris Centre"}));
    EXPECT_EQ(placesSpy.count(), 2);
    ASSERT_TRUE(settings.addPlace(SavedPlace{"South", -0.0004, 0}));
    ASSERT_TRUE(settings.addPlace(SavedPlace{"North", 0.0004, 0}));
    EXPECT_EQ(settings.places().size(), 4u);

    const WeatherSettings reread(preferences, locale("en_GB"));
    EXPECT_EQ(reread.places(), settings.places());
    EXPECT_EQ(reread.selection(), 4);
    EXPECT_EQ(reread.current(), WeatherDestination::saved(SavedPlace{"North", 0.0004, 0}));
}

TEST(WeatherSettings, AnEleventhPlaceIsRefusedWithNothingChanged)
{
    Preferences preferences(Preferences::defaultPath());
    WeatherSettings settings(preferences, locale("en_GB"));
    for (int i = 0; i < WeatherSettings::maxPlaces; ++i)
        ASSERT_TRUE(settings.addPlace(SavedPlace{QString::number(i), double(i), 0}));
    settings.setSelection(3);
    const QByteArray stored = *preferences.dataValue(WeatherSettings::placesKey);
    EXPECT_FALSE(settings.addPlace(SavedPlace{"eleven", 50, 0}));
    EXPECT_EQ(settings.places().size(), 10u);
    EXPECT_EQ(settings.selection(), 3);
    EXPECT_EQ(*preferences.dataValue(WeatherSettings::placesKey), stored);
}

TEST(WeatherSettings, RemovingKeepsTheSelectionOnASensiblePage)
{
    struct Case {
        int selection;
        int index;
        std::vector<QString> places;
        int expected;
    } const cases[] = {
        {2, 1, {"A", "C"}, 1}, // the selected B goes: A before it
        {3, 0, {"B", "C"}, 2}, // C stays selected
        {1, 2, {"A", "B"}, 1},
        {1, 0, {"B", "C"}, 0}, // the first place goes: the automatic page
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.index);
        Preferences preferences(Preferences::defaultPath() + QString::number(c.index));
        WeatherSettings settings(preferences, locale("en_GB"));
        settings.setPlaces({{"A", 1, 1}, {"B", 2, 2}, {"C", 3, 3}});
        settings.setSelection(c.selection);
        settings.removePlace(c.index);
        EXPECT_EQ(names(settings), c.places);
        EXPECT_EQ(settings.selection(), c.expected);
        EXPECT_EQ(WeatherSettings(preferences, locale("en_GB")).places(), settings.places());
    }
    Preferences preferences(Preferences::defaultPath());
    WeatherSettings settings(preferences, locale("en_GB"));
    settings.setPlaces({{"A", 1, 1}, {"B", 2, 2}, {"C", 3, 3}});
    WriteCounter counter(preferences);
    settings.removePlace(5);
    settings.removePlace(-1);
    EXPECT_EQ(settings.places().size(), 3u);
    EXPECT_TRUE(counter.writes.empty());
}

TEST(WeatherSettings, EveryAssignmentWritesAndAnnouncesEvenAnUnchangedOne)
{
    Preferences preferences(Preferences::defaultPath());
    WeatherSettings settings(preferences, locale("en_GB"));
    QSignalSpy unitSpy(&settings, &WeatherSettings::unitChanged);
    QSignalSpy selectionSpy(&settings, &WeatherSettings::selectionChanged);
    WriteCounter counter(preferences);
    settings.setUnit(WeatherUnit::celsius);
    settings.setUnit(WeatherUnit::celsius);
    settings.setSelection(0);
    settings.setSelection(0);
    settings.setPlaces({});
    EXPECT_EQ(counter.writes[WeatherSettings::unitKey], 2);
    EXPECT_EQ(counter.writes[WeatherSettings::selKey], 2);
    EXPECT_EQ(counter.writes[WeatherSettings::placesKey], 1);
    EXPECT_EQ(unitSpy.count(), 2);
    EXPECT_EQ(selectionSpy.count(), 2);
    EXPECT_EQ(preferences.stringValue(WeatherSettings::unitKey), "celsius");
    EXPECT_EQ(preferences.dataValue(WeatherSettings::placesKey), QByteArray("[]"));
    EXPECT_EQ(tavrix::weatherUnit::nameKey(WeatherUnit::automatic), "weather.unit.auto");
}

TEST(WeatherSettings, TheLegacyPlaceMigratesOnlyWhenNoListIsStored)
{
    const QByteArray legacy = R"({"longitude":2.35,"name":"Paris","extra":1,"latitude":48.85})";
    {
        Preferences preferences(Preferences::defaultPath());
        preferences.set(WeatherSettings::legacyPlaceKey, legacy);
        const WeatherSettings settings(preferences, locale("en_GB"));
        EXPECT_EQ(settings.places(), (std::vector<SavedPlace>{{"Paris", 48.85, 2.35}}));
        EXPECT_FALSE(preferences.contains(WeatherSettings::legacyPlaceKey));
        EXPECT_EQ(preferences.dataValue(WeatherSettings::placesKey), QByteArray(R"([{"latitude":48.85,"longitude":2.35,"name":"Paris"}])"));
    }
    Preferences restarted(Preferences::defaultPath());
    EXPECT_EQ(WeatherSettings(restarted, locale("en_GB")).places(), (std::vector<SavedPlace>{{"Paris", 48.85, 2.35}}));

    for (const QByteArray &list : {QByteArray("[]"), placesJson(1)}) {
        Preferences preferences(Preferences::defaultPath() + list);
        preferences.set(WeatherSettings::placesKey, list);
        preferences.set(WeatherSettings::legacyPlaceKey, legacy);
        const WeatherSettings settings(preferences, locale("en_GB"));
        EXPECT_EQ(settings.places().size(), list.size() > 2 ? 1u : 0u);
        EXPECT_TRUE(preferences.contains(WeatherSettings::legacyPlaceKey)) << "neither read nor removed";
    }
    for (const QByteArray &broken : {QByteArray("{}"), QByteArray("not json"), QByteArray("[")}) {
        Preferences preferences(Preferences::defaultPath() + broken);
        preferences.set(WeatherSettings::placesKey, broken);
        preferences.set(WeatherSettings::legacyPlaceKey, legacy);
        EXPECT_EQ(WeatherSettings(preferences, locale("en_GB")).places().size(), 1u) << broken.constData();
    }
    Preferences unreadableLegacy(Preferences::defaultPath() + "legacy");
    unreadableLegacy.set(WeatherSettings::legacyPlaceKey, QByteArray(R"({"name":"X","latitude":"1","longitude":2})"));
    EXPECT_TRUE(WeatherSettings(unreadableLegacy, locale("en_GB")).places().empty());
    EXPECT_TRUE(unreadableLegacy.contains(WeatherSettings::legacyPlaceKey));
}

TEST(WeatherSettings, OneBrokenPlaceIsSkippedAndTheOthersSurviveTheNextChange)
{
    Preferences preferences(Preferences::defaultPath());
    preferences.set(WeatherSettings::placesKey,
                    QByteArray(R"([{"name":"A","latitude":1,"longitude":2},)"
                               R"({"name":"B","latitude":null,"longitude":2},)"
                               R"({"name":"C","latitude":3.5,"longitude":4}])"));
    preferences.set(WeatherSettings::legacyPlaceKey, QByteArray(R"({"name":"Old","latitude":9,"longitude":9})"));
    tavrix::test::LogCapture log;
    WeatherSettings settings(preferences, locale("en_GB"));
    EXPECT_EQ(names(settings), (std::vector<QString>{"A", "C"}));
    EXPECT_EQ(log.errors(), QStringList{"weather: saved place 1 is unreadable and was skipped"});
    EXPECT_TRUE(preferences.contains(WeatherSettings::legacyPlaceKey)) << "an array is no reason to migrate";

    ASSERT_TRUE(settings.addPlace(paris));
    EXPECT_EQ(names(WeatherSettings(preferences, locale("en_GB"))), (std::vector<QString>{"A", "C", "Paris"}));
}
