#include "DAVev/Hotkey/HotkeyPreferences.h"
#include "Platform/Runtime/Preferences.h"
#include "tests/Support/TestHome.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace tavrix {
namespace {


TEST(HotkeyPreferencesTest, DefaultsWhenKeysAreAbsentOrNotBooleans)
{
    platform::Preferences defaults(test::TestHome::path() + QStringLiteral("/preferences.json"));
    {
        HotkeyPreferences preferences(defaults);
        EXPECT_TRUE(preferences.globalArrowShortcuts());
        EXPECT_FALSE(preferences.forceLayoutCollisions());
    }
    defaults.set(HotkeyPreferences::globalArrowsKey, QStringLiteral("false"));
    defaults.set(HotkeyPreferences::forceLayoutCollisionsKey, true);
    HotkeyPreferences preferences(defaults);
    EXPECT_TRUE(preferences.globalArrowShortcuts()) << "a text is not a boolean";
    EXPECT_TRUE(preferences.forceLayoutCollisions());
}

TEST(HotkeyPreferencesTest, EverySetAnnouncesThenWritesEvenWhenUnchanged)
{
    platform::Preferences defaults(test::TestHome::path() + QStringLiteral("/preferences.json"));
    HotkeyPreferences preferences(defaults);
    QSignalSpy written(&defaults, &platform::Preferences::changed);
    std::optional<bool> storedWhenAnnounced;
    QObject::connect(&preferences, &HotkeyPreferences::forceLayoutCollisionsChanged, [&] {
        storedWhenAnnounced = defaults.boolValue(HotkeyPreferences::forceLayoutCollisionsKey);
    });
    preferences.setForceLayoutCollisions(false);
    EXPECT_EQ(storedWhenAnnounced, std::nullopt) << "observers hear the value before it is stored";
    EXPECT_EQ(written.count(), 1);
    EXPECT_EQ(defaults.boolValue(HotkeyPreferences::forceLayoutCollisionsKey), false);
    preferences.setGlobalArrowShortcuts(false);
    EXPECT_EQ(defaults.boolValue(HotkeyPreferences::globalArrowsKey), false);
    EXPECT_FALSE(HotkeyPreferences(defaults).globalArrowShortcuts());
}

} // namespace
} // namespace tavrix
