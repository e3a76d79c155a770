#include "DAVev/Panel/ThemeStore.h"
#include "Platform/Runtime/Preferences.h"
#include "tests/Support/ChosenLanguage.h"
#include "tests/Support/QtPrinters.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <cmath>

using tavrix::PanelTheme;
using tavrix::ThemeStore;
using tavrix::platform::Preferences;


TEST(ThemeStore, WithoutPreferencesLoadsSpotlightAtFullScaleAndWritesNothing)
{
    Preferences preferences(Preferences::defaultPath());
    ThemeStore store(preferences);
    EXPECT_EQ(store.theme(), PanelTheme::spotlight);
    EXPECT_EQ(store.panelScale(), 1.0);
    EXPECT_FALSE(store.isAdjustingScale());
    EXPECT_FALSE(preferences.contains(QStringLiteral("panelTheme")));
    EXPECT_FALSE(preferences.contains(QStringLiteral("panelScale")));
}

TEST(ThemeStore, LoadsStoredValuesWithExactThemeNamesAndClampedNumbers)
{
    struct Case {
        Preferences::Value theme;
        Preferences::Value scale;
        PanelTheme expectedTheme;
        double expectedScale;
    };
    const std::vector<Case> cases{
        {QStringLiteral("sunset"), 0.75, PanelTheme::sunset, 0.75},
        {QStringLiteral("clay"), qint64(2), PanelTheme::clay, 1.2},
        {QStringLiteral("Sunset"), 0.1, PanelTheme::spotlight, 0.5},
        {QStringLiteral("neon"), QStringLiteral("0.8"), PanelTheme::spotlight, 1.0},
        {true, std::nan(""), PanelTheme::spotlight, 0.5},
    };
    for (const Case &c : cases) {
        Preferences preferences(Preferences::defaultPath());
        preferences.set(QStringLiteral("panelTheme"), c.theme);
        preferences.set(QStringLiteral("panelScale"), c.scale);
        ThemeStore store(preferences);
        EXPECT_EQ(store.theme(), c.expectedTheme);
        EXPECT_EQ(store.panelScale(), c.expectedScale);
    }
}

TEST(ThemeStore, AnOutOfRangeScaleIsAnnouncedTwiceAndOnlyTheClampedValueIsStored)
{
    Preferences preferences(Preferences::defaultPath());
    ThemeStore store(preferences);
    QSignalSpy announced(&store, &ThemeStore::panelScaleChanged);
    store.setPanelScale(1.5);
    ASSERT_EQ(announced.count(), 2);
    EXPECT_EQ(announced.at(0).at(0).toDouble(), 1.5);
    EXPECT_EQ(announced.at(1).at(0).toDouble(), 1.2);
    EXPECT_EQ(store.panelScale(), 1.2);
    EXPECT_EQ(preferences.doubleValue(QStringLiteral("panelScale")), 1.2);

    store.setPanelScale(0.75);
    EXPECT_EQ(announced.count(), 3);
    EXPECT_EQ(Preferences(Preferences::defaultPath()).doubleValue(QStringLiteral("panelScale")), 0.75);
}

TEST(ThemeStore, WritingTheSameThemeStillStoresAndAnnouncesIt)
{
    Preferences preferences(Preferences::defaultPath());
    ThemeStore store(preferences);
    QSignalSpy announced(&store, &ThemeStore::themeChanged);
    store.setTheme(PanelTheme::spotlight);
    EXPECT_EQ(announced.count(), 1);
    EXPECT_EQ(preferences.stringValue(QStringLiteral("panelTheme")), QStringLiteral("spotlight"));
}

TEST(ThemeStore, AdjustingTheScaleIsAnnouncedButNeverStored)
{
    Preferences preferences(Preferences::defaultPath());
    ThemeStore store(preferences);
    QSignalSpy announced(&store, &ThemeStore::isAdjustingScaleChanged);
    store.setAdjustingScale(true);
    store.setAdjustingScale(true);
    EXPECT_EQ(announced.count(), 2);
    EXPECT_TRUE(store.isAdjustingScale());
    EXPECT_FALSE(QFile::exists(Preferences::defaultPath()));
}

TEST(PanelTheme, ThemesKeepTheirNamesTintsAndPictures)
{
    using namespace tavrix::panel_theme;
    EXPECT_EQ(allCases(), (QList<PanelTheme>{PanelTheme::spotlight, PanelTheme::sunset, PanelTheme::clay}));
    EXPECT_EQ(tint(PanelTheme::sunset), QColor::fromRgbF(0.95f, 0.52f, 0.30f));
    EXPECT_EQ(backgroundImage(PanelTheme::spotlight), QStringLiteral("tavrix-bg1"));
    EXPECT_EQ(backgroundImage(PanelTheme::clay), std::nullopt);
    EXPECT_EQ(titleKey(PanelTheme::clay), QStringLiteral("theme.clay.name"));
    EXPECT_EQ(subtitleKey(PanelTheme::sunset), QStringLiteral("theme.sunset.desc"));
    EXPECT_EQ(fromRawValue(QStringLiteral("clay")), PanelTheme::clay);
    EXPECT_TRUE(isDark(PanelTheme::spotlight));
    EXPECT_FALSE(isDark(PanelTheme::clay));
}

TEST(PanelTheme, NamesAndDescriptionsAreLocalised)
{
    using namespace tavrix::panel_theme;
    struct Case {
        const char *language;
        PanelTheme theme;
        const char *title;
        const char *subtitle;
    };
    const Case cases[] = {
        {"en", PanelTheme::spotlight, "Spotlight", "Deep blue glass, the classic look."},
        {"en", PanelTheme::clay, "Clay", "Soft, earthen tones."},
        {"zh-Hans", PanelTheme::sunset, "日落", "温暖的橙色光晕。"},
        {"de", PanelTheme::sunset, "Sonnenuntergang", "Ein warmes orangefarbenes Leuchten."},
    };
    for (const Case &c : cases) {
        tavrix::test::ChosenLanguage language(QString::fromLatin1(c.language));
        EXPECT_EQ(title(c.theme), QString::fromUtf8(c.title)) << c.language;
        EXPECT_EQ(subtitle(c.theme), QString::fromUtf8(c.subtitle)) << c.language;
    }
}

TEST(ThemeStore, APanelThatWouldNotFitItsScreenIsDrawnSmallerWhileTheChoiceStays)
{
    Preferences preferences(Preferences::defaultPath());
    ThemeStore store(preferences);
    store.setPanelScale(1.19);
    QSignalSpy announced(&store, &ThemeStore::panelScaleChanged);
    const double limit = ThemeStore::fitting(QSizeF(1246, 597), QSize(1440, 868), 64);
    EXPECT_DOUBLE_EQ(limit, 1376.0 / 1246);
    store.setFitLimit(limit);
    EXPECT_DOUBLE_EQ(store.panelScale(), limit);
    EXPECT_DOUBLE_EQ(store.chosenScale(), 1.19);
    EXPECT_DOUBLE_EQ(store.adjustingScale(), limit) << "the slider's largest size fits too";
    EXPECT_EQ(announced.count(), 1);
    EXPECT_EQ(preferences.doubleValue(QStringLiteral("panelScale")), 1.19) << "never stored";

    store.setFitLimit(ThemeStore::fitting(QSizeF(440, 468), QSize(1440, 868), 64));
    EXPECT_DOUBLE_EQ(store.panelScale(), 1.19) << "a panel that fits is drawn as chosen";
    EXPECT_EQ(announced.count(), 2);
    store.setFitLimit(ThemeStore::maxScale);
    EXPECT_EQ(announced.count(), 2) << "no change, no announcement";
    EXPECT_DOUBLE_EQ(store.adjustingScale(), ThemeStore::maxScale);
}
