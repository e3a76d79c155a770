#include "DAVev/Weather/WeatherSettings.h"

#include "DAVev/Core/Log.h"
#include "Platform/Files/JsonInput.h"
#include "Platform/Files/JsonWriter.h"
#include "Platform/Runtime/Preferences.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace tavrix {

namespace {

const QString settingsLogCategory = QStringLiteral("weather");

} // namespace

WeatherSettings::WeatherSettings(platform::Preferences &preferences, LocaleSource measurementLocale, QObject *parent)
    : QObject(parent), m_preferences(preferences), m_measurementLocale(std::move(measurementLocale))
{
    const auto storedUnit = preferences.stringValue(QString::fromLatin1(unitKey));
    m_unit = fromRawValue<WeatherUnit>(storedUnit.value_or(QString())).value_or(WeatherUnit::automatic);
    loadPlaces();
    const qint64 stored = preferences.intValue(QString::fromLatin1(selKey)).value_or(0);
    m_selection = static_cast<int>(std::clamp<qint64>(stored, 0, static_cast<qint64>(m_places.size())));
}

void WeatherSettings::loadPlaces()
{
    if (!readPlaces())
        migrateLegacyPlace();
}

// Element by element: one unreadable place must not hide the others, or the next change
// would write the short list over them.
bool WeatherSettings::readPlaces()
{
    const auto data = m_preferences.dataValue(QString::fromLatin1(placesKey));
    if (!data)
        return false;
    const auto list = platform::JsonInput::parse(*data);
    if (!list || !list->is_array())
        return false;
    for (std::size_t index = 0; index < list->size(); ++index) {
        if (auto place = SavedPlace::fromJson((*list)[index]))
            m_places.push_back(std::move(*place));
        else
            Log::error(settingsLogCategory, QStringLiteral("saved place %1 is unreadable and was skipped").arg(index));
    }
    return true;
}

void WeatherSettings::migrateLegacyPlace()
{
    const auto data = m_preferences.dataValue(QString::fromLatin1(legacyPlaceKey));
    if (!data)
        return;
    const auto value = platform::JsonInput::parse(*data);
    const auto place = value ? SavedPlace::fromJson(*value) : std::nullopt;
    if (!place)
        return;
    m_places = {*place};
    persistPlaces();
    m_preferences.remove(QString::fromLatin1(legacyPlaceKey));
}

void WeatherSettings::persistPlaces()
{
    nlohmann::json list = nlohmann::json::array();
    for (const SavedPlace &place : m_places)
        list.push_back(place.toJson());
    m_preferences.set(QString::fromLatin1(placesKey), platform::JsonWriter::compact(list));
}

void WeatherSettings::setUnit(WeatherUnit unit)
{
    m_unit = unit;
    emit unitChanged(unit);
    m_preferences.set(QString::fromLatin1(unitKey), rawValue(unit));
}

void WeatherSettings::setPlaces(std::vector<SavedPlace> places)
{
    m_places = std::move(places);
    emit placesChanged();
    persistPlaces();
}

void WeatherSettings::setSelection(int selection)
{
    m_selection = selection;
    emit selectionChanged(selection);
    m_preferences.set(QString::fromLatin1(selKey), static_cast<qint64>(selection));
}

std::vector<WeatherDestination> WeatherSettings::destinations() const
{
    std::vector<WeatherDestination> out{WeatherDestination::automatic()};
    for (const SavedPlace &place : m_places)
        out.push_back(WeatherDestination::saved(place));
    return out;
}

WeatherDestination WeatherSettings::current() const
{
    const int index = std::clamp(m_selection, 0, static_cast<int>(m_places.size()));
    return index == 0 ? WeatherDestination::automatic() : WeatherDestination::saved(m_places[index - 1]);
}

bool WeatherSettings::isFahrenheit() const
{
    return weatherUnit::isFahrenheit(m_unit, m_measurementLocale());
}

bool WeatherSettings::addPlace(const SavedPlace &place)
{
    const QString key = place.key();
    const auto same = std::find_if(m_places.begin(), m_places.end(), [&](const SavedPlace &p) { return p.key() == key; });
    if (same != m_places.end()) {
        setSelection(static_cast<int>(same - m_places.begin()) + 1);
        return true;
    }
    if (static_cast<int>(m_places.size()) >= maxPlaces)
        return false;
    std::vector<SavedPlace> longer = m_places;
    longer.push_back(place);
    setPlaces(std::move(longer));
    setSelection(static_cast<int>(m_places.size()));
    return true;
}

void WeatherSettings::removePlace(int index)
{
    if (index < 0 || index >= static_cast<int>(m_places.size()))
        return;
    std::vector<SavedPlace> shorter = m_places;
    shorter.erase(shorter.begin() + index);
    setPlaces(std::move(shorter));
    if (m_selection > index)
        setSelection(std::max(0, m_selection - 1));
    setSelection(std::clamp(m_selection, 0, static_cast<int>(m_places.size())));
}

void WeatherSettings::selectPage(int page)
{
    const int target = std::clamp(page, 0, int(m_places.size()));
    if (target != m_selection)
        setSelection(target);
}

} // namespace tavrix
