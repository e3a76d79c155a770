#include "DAVev/Help/NotchPrefs.h"
#include "Platform/Runtime/Preferences.h"
#include "tests/Support/TestHome.h"

#include <gtest/gtest.h>

using namespace tavrix;
using tavrix::platform::Preferences;

namespace {

QString preferencesFile()
{
    return test::TestHome::path() + QStringLiteral("/preferences.json");
}

} // namespace

TEST(NotchPrefs, OffUntilTurnedOnAndOnAfterARestart)
{
    {
        Preferences preferences(preferencesFile());
        NotchPrefs prefs(preferences);
        EXPECT_FALSE(prefs.enabled());
        EXPECT_FALSE(preferences.contains(NotchPrefs::preferenceKey));
        prefs.setEnabled(true);
    }
    Preferences restarted(preferencesFile());
    EXPECT_EQ(restarted.boolValue(NotchPrefs::preferenceKey), true);
    EXPECT_TRUE(NotchPrefs(restarted).enabled());
}

TEST(NotchPrefs, TwoTogglesLeaveTheValueAndWriteTwice)
{
    Preferences preferences(preferencesFile());
    NotchPrefs prefs(preferences);
    int writes = 0;
    QObject::connect(&preferences, &Preferences::changed, [&](const QString &key) { writes += key == NotchPrefs::preferenceKey; });
    prefs.setEnabled(!prefs.enabled());
    prefs.setEnabled(!prefs.enabled());
    EXPECT_FALSE(prefs.enabled());
    EXPECT_EQ(writes, 2);
}
