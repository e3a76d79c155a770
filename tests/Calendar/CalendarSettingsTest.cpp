#include "DAVev/Calendar/CalendarSettings.h"
#include "Platform/Runtime/Preferences.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using tavrix::CalendarSettings;
using tavrix::CalendarStyle;
using tavrix::platform::Preferences;
namespace calendarStyle = tavrix::calendarStyle;

namespace {

CalendarSettings::LocaleSource fixedLocale(const char *name)
{
    return [name] { return QString::fromLatin1(name); };
}

} // namespace

TEST(CalendarSettings, StylesAndTheirKeys)
{
    ASSERT_EQ(calendarStyle::allCases.size(), 3u);
    EXPECT_EQ(calendarStyle::allCases[0], CalendarStyle::automatic);
    EXPECT_EQ(calendarStyle::rawValue(CalendarStyle::automatic), QStringLiteral("auto"));
    EXPECT_EQ(calendarStyle::nameKey(CalendarStyle::automatic), QStringLiteral("calendar.style.auto"));
    EXPECT_EQ(calendarStyle::nameKey(CalendarStyle::chinese), QStringLiteral("calendar.style.chinese"));
    EXPECT_EQ(calendarStyle::nameKey(CalendarStyle::plain), QStringLiteral("calendar.style.plain"));
    EXPECT_EQ(calendarStyle::fromRaw("plain"), CalendarStyle::plain);
    EXPECT_EQ(calendarStyle::fromRaw("Plain"), std::nullopt);
}

TEST(CalendarSettings, StoredStyleIsReadExactly)
{
    struct Case {
        std::optional<Preferences::Value> stored;
        CalendarStyle style;
    } const cases[] = {
        {std::nullopt, CalendarStyle::automatic},
        {QStringLiteral("chinese"), CalendarStyle::chinese},
        {QStringLiteral("plain"), CalendarStyle::plain},
        {QStringLiteral("auto"), CalendarStyle::automatic},
        {QStringLiteral("Chinese"), CalendarStyle::automatic},
        {true, CalendarStyle::automatic},
    };
    for (const Case &c : cases) {
        Preferences preferences(Preferences::defaultPath());
        preferences.remove(CalendarSettings::styleKey);
        if (c.stored)
            preferences.set(CalendarSettings::styleKey, *c.stored);
        const CalendarSettings settings(preferences, fixedLocale("en_US"));
        EXPECT_EQ(settings.style(), c.style);
        EXPECT_EQ(preferences.contains(CalendarSettings::styleKey), c.stored.has_value()) << "not written back";
    }
}

TEST(CalendarSettings, EveryAssignmentIsWrittenAndAnnounced)
{
    Preferences preferences(Preferences::defaultPath());
    CalendarSettings settings(preferences, fixedLocale("en_US"));
    QSignalSpy spy(&settings, &CalendarSettings::styleChanged);
    settings.setStyle(CalendarStyle::plain);
    settings.setStyle(CalendarStyle::plain);
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(Preferences(Preferences::defaultPath()).stringValue(CalendarSettings::styleKey), QStringLiteral("plain"));
    EXPECT_EQ(CalendarSettings(preferences, fixedLocale("en_US")).style(), CalendarStyle::plain);
}

TEST(CalendarSettings, ChineseInformationByStyleAndLocale)
{
    struct Case {
        CalendarStyle style;
        const char *locale;
        bool chinese;
        const char *region;
    } const cases[] = {
        {CalendarStyle::automatic, "en_TW.UTF-8", true, "TW"},
        {CalendarStyle::automatic, "zh_US.UTF-8", true, "US"},
        {CalendarStyle::automatic, "en_US.UTF-8", false, "US"},
        {CalendarStyle::automatic, "en_SG", true, "SG"},
        {CalendarStyle::automatic, "fr_MO@euro", true, "MO"},
        {CalendarStyle::automatic, "zh", true, "US"},
        {CalendarStyle::automatic, "de", false, "US"},
        {CalendarStyle::automatic, "C", false, "US"},
        {CalendarStyle::automatic, "", false, "US"},
        {CalendarStyle::plain, "zh_CN.UTF-8", false, "CN"},
        {CalendarStyle::chinese, "en_GB.UTF-8", true, "GB"},
    };
    for (const Case &c : cases) {
        Preferences preferences(Preferences::defaultPath());
        CalendarSettings settings(preferences, fixedLocale(c.locale));
        settings.setStyle(c.style);
        EXPECT_EQ(settings.usesChinese(), c.chinese) << c.locale;
        EXPECT_EQ(settings.region(), QString::fromLatin1(c.region)) << c.locale;
    }
}

TEST(CalendarSettings, SystemLocaleComesFromTheEnvironment)
{
    qputenv("LC_ALL", "");
    qputenv("LC_TIME", "zh_HK.UTF-8");
    qputenv("LANG", "en_US.UTF-8");
    EXPECT_EQ(CalendarSettings::systemLocaleName(), QStringLiteral("zh_HK.UTF-8"));
    qputenv("LC_ALL", "de_DE.UTF-8");
    EXPECT_EQ(CalendarSettings::systemLocaleName(), QStringLiteral("de_DE.UTF-8"));
    qunsetenv("LC_ALL");
    qunsetenv("LC_TIME");
    EXPECT_EQ(CalendarSettings::systemLocaleName(), QStringLiteral("en_US.UTF-8"));
}
