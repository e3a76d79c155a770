#pragma once

#include "DAVev/Weather/SavedPlace.h"
#include "DAVev/Weather/WeatherDestination.h"
#include "DAVev/Weather/WeatherUnit.h"

#include <QObject>
#include <QString>

#include <functional>
#include <vector>

namespace tavrix {

namespace platform {
class Preferences;
}

// What the user chose for the weather: the temperature unit, the saved places and the page
// shown. One instance for the application, made at start so that the single place of earlier
// versions migrates at once. Every assignment is written to the preferences at once, also an
// unchanged one. Main thread only.
class WeatherSettings : public QObject {
    Q_OBJECT
public:
    // A POSIX locale name, read afresh on every call.
    using LocaleSource = std::function<QString()>;

    static constexpr const char *unitKey = "weatherUnit";
    static constexpr const char *placesKey = "weatherPlaces";
    static constexpr const char *selKey = "weatherSelection";
    static constexpr const char *legacyPlaceKey = "weatherPlace";
    static constexpr int maxPlaces = 10;

    explicit WeatherSettings(platform::Preferences &preferences,
                             LocaleSource measurementLocale = weatherUnit::systemMeasurementLocale,
                             QObject *parent = nullptr);

    WeatherUnit unit() const { return m_unit; }
    void setUnit(WeatherUnit unit);
    const std::vector<SavedPlace> &places() const { return m_places; }
    void setPlaces(std::vector<SavedPlace> places);
    // Not clamped: readers clamp (see `current`).
    int selection() const { return m_selection; }
    void setSelection(int selection);

    // Selects a page, clamped to the pages there are; writes only a different selection, so
    // picking the page on show reloads nothing.
    void selectPage(int page);

    // The automatic location, then one page per saved place.
    std::vector<WeatherDestination> destinations() const;
    // The page at `selection`, clamped to the pages there are.
    WeatherDestination current() const;
    bool isFahrenheit() const;

    // Selects the saved place with the same key, or appends and selects the new one; false
    // when the list is full and the place is not in it.
    bool addPlace(const SavedPlace &place);
    // An index out of range changes and writes nothing.
    void removePlace(int index);

signals:
    void unitChanged(tavrix::WeatherUnit unit);
    void placesChanged();
    void selectionChanged(int selection);

private:
    void loadPlaces();
    bool readPlaces();
    void migrateLegacyPlace();
    void persistPlaces();

    platform::Preferences &m_preferences;
    LocaleSource m_measurementLocale;
    WeatherUnit m_unit = WeatherUnit::automatic;
    std::vector<SavedPlace> m_places;
    int m_selection = 0;
};

} // namespace tavrix
