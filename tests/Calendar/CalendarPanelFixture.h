#pragma once

#include "DAVev/Calendar/CalendarPanelModel.h"
#include "DAVev/Calendar/CalendarSettings.h"
#include "DAVev/Core/L10n.h"
#include "DAVev/Core/LocalizationManager.h"
#include "DAVev/Weather/WeatherSettings.h"
#include "Platform/Runtime/Preferences.h"
#include "tests/Calendar/CalendarTestSupport.h"
#include "tests/Support/ChosenLanguage.h"
#include "tests/Support/FakePositionSource.h"
#include "tests/Support/ManualScheduler.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace tavrix::test {

// What the calendar panel reads, owned by the test: a virtual clock standing at 10:00 on a
// chosen local day, the calendar style, the weather's saved places, a scripted position
// source and the interface language (English unless a test picks another).
class CalendarPanelFixture : public ::testing::Test {
protected:
    void TearDown() override { L10n::setStoredChoice(std::nullopt); }

    void startOn(int year, int month, int day, CalendarStyle style = CalendarStyle::chinese)
    {
        scheduler = std::make_unique<ManualScheduler>(localDay(year, month, day, 10).toSecsSinceEpoch());
        positions = std::make_unique<FakePositionSource>(*scheduler);
        settings.setStyle(style);
        model = std::make_unique<CalendarPanelModel>(settings, *scheduler, CalendarPanelModel::Language::fromLocalisation());
    }

    void speak(const char *code) { L10n::setStoredChoice(QString::fromLatin1(code)); }

    void savePlaces(std::vector<SavedPlace> places, int selection)
    {
        weather.setPlaces(std::move(places));
        weather.setSelection(selection);
    }

    std::function<bool()> reduceMotion() const
    {
        return [this] { return motionReduced; };
    }

    platform::Preferences preferences{platform::Preferences::defaultPath()};
    QString systemLocale = QStringLiteral("en_GB.UTF-8");
    CalendarSettings settings{preferences, [this] { return systemLocale; }};
    WeatherSettings weather{preferences, [] { return QStringLiteral("en_GB.UTF-8"); }};
    LocalizationManager localization;
    bool motionReduced = false;
    std::unique_ptr<ManualScheduler> scheduler;
    std::unique_ptr<FakePositionSource> positions;
    std::unique_ptr<CalendarPanelModel> model;
};

// Places with known sun times.
inline SavedPlace berlin()
{
    return {QStringLiteral("Berlin"), 52.52, 13.405};
}
inline SavedPlace sydney()
{
    return {QStringLiteral("Sydney"), -33.87, 151.21};
}

} // namespace tavrix::test
