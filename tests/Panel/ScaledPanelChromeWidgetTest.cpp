#include "DAVev/Panel/ScaledPanelChrome.h"
#include "DAVev/Panel/ThemeStore.h"
#include "Platform/Runtime/Preferences.h"
#include "tests/Support/FakeScreens.h"

#include <gtest/gtest.h>

using tavrix::ScaledPanelChrome;
using tavrix::ThemeStore;
using tavrix::platform::Preferences;
using tavrix::test::FakeScreens;

namespace {

struct Fixture {
    Preferences preferences{Preferences::defaultPath()};
    ThemeStore themeStore{preferences};
    FakeScreens screens;
    ScaledPanelChrome chrome{themeStore, QSizeF(440, 468), screens};
    QWidget window;

    Fixture()
    {
        window.setGeometry(1000, 500, 504, 532);
        chrome.setWindow(&window);
    }
};

} // namespace

TEST(ScaledPanelChrome, WindowSizeIsTheRoundedScaledCardPlusTheShadowMargin)
{
    struct Case {
        QSizeF base;
        double scale;
        QSize expected;
    };
    const std::vector<Case> cases{
        {{440, 468}, 1.0, {504, 532}}, {{440, 468}, 0.85, {438, 462}}, {{440, 468}, 0.5, {284, 298}},
        {{440, 468}, 1.2, {592, 626}}, {{380, 640}, 0.85, {387, 608}}, {{441, 468}, 0.5, {285, 298}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ScaledPanelChrome::windowSize(c.base, c.scale), c.expected) << c.scale;
}

TEST(ScaledPanelChrome, AdjustingTakesTheLargestSizeAboutTheWindowCentre)
{
    Fixture f;
    f.themeStore.setPanelScale(0.85);
    EXPECT_EQ(f.window.geometry(), QRect(1033, 535, 438, 462));
    f.themeStore.setAdjustingScale(true);
    EXPECT_EQ(f.chrome.windowSize(), QSize(592, 626));
    EXPECT_EQ(f.window.geometry(), QRect(956, 453, 592, 626));
    f.themeStore.setPanelScale(0.6);
    EXPECT_EQ(f.window.size(), QSize(592, 626));
    f.themeStore.setAdjustingScale(false);
    EXPECT_EQ(f.window.size(), ScaledPanelChrome::windowSize(QSizeF(440, 468), 0.6));
}

TEST(ScaledPanelChrome, AnUnchangedSizeLeavesTheFrameAlone)
{
    Fixture f;
    f.window.setGeometry(10, 20, 504, 532);
    f.themeStore.setPanelScale(1.0);
    EXPECT_EQ(f.window.geometry(), QRect(10, 20, 504, 532));
}

TEST(ScaledPanelChrome, WithoutAWindowAScaleChangeTouchesNothing)
{
    Preferences preferences(Preferences::defaultPath());
    ThemeStore themeStore(preferences);
    FakeScreens screens;
    ScaledPanelChrome chrome(themeStore, QSizeF(380, 470), screens);
    themeStore.setPanelScale(0.5);
    EXPECT_EQ(chrome.window(), nullptr);
    EXPECT_EQ(chrome.windowSize(), QSize(254, 299));
}

TEST(ScaledPanelChrome, CentresOnTheVisibleAreaOfTheScreenUnderThePointer)
{
    Fixture f;
    f.screens.all = {{QRect(0, 0, 1440, 900), QRect(0, 25, 1440, 875)}, {QRect(1440, 0, 1920, 1080), QRect(1440, 0, 1920, 1040)}};
    f.screens.main = f.screens.all.front();
    f.window.resize(505, 533);

    f.screens.pointerAt = QPoint(2000, 500);
    f.chrome.center(f.window);
    EXPECT_EQ(f.window.pos(), QPoint(2148, 254)); // 2400 - 252.5 rounds away from zero

    f.screens.pointerAt = QPoint(-50, -50);
    f.chrome.center(f.window);
    EXPECT_EQ(f.window.pos(), QPoint(468, 196));

    f.screens.all.clear();
    f.screens.main.reset();
    f.chrome.center(f.window);
    EXPECT_EQ(f.window.pos(), QPoint(468, 196));
}
