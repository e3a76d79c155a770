#include "DAVev/Panel/GlassContrast.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelTheme.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace tavrix;

TEST(GlassContrast, ContrastFollowsRelativeLuminance)
{
    EXPECT_DOUBLE_EQ(GlassContrast::contrast(Qt::white, Qt::black), 21);
    EXPECT_DOUBLE_EQ(GlassContrast::contrast(Qt::black, Qt::white), 21);
    EXPECT_DOUBLE_EQ(GlassContrast::contrast(QColor(119, 119, 119), QColor(119, 119, 119)), 1);
    // The usual reference: #777777 on white is just under 4.5:1.
    EXPECT_NEAR(GlassContrast::contrast(QColor(119, 119, 119), Qt::white), 4.48, 0.01);
}

TEST(GlassContrast, EachThemesFillIsTheLeastThatKeepsItsInkReadableOverWhiteAndBlack)
{
    struct Case {
        PanelTheme theme;
        double fill;
    };
    const Case cases[] = {{PanelTheme::spotlight, 0.70}, {PanelTheme::sunset, 0.83}, {PanelTheme::clay, 0.84}};
    for (const Case &c : cases) {
        const QColor tint = panel_theme::tint(c.theme);
        const double fill = GlassContrast::fillOpacity(tint);
        EXPECT_DOUBLE_EQ(fill, c.fill) << panel_theme::rawValue(c.theme).toStdString();
        for (const QColor &backdrop : {QColor(Qt::white), QColor(Qt::black)})
            EXPECT_TRUE(GlassContrast::readable(GlassContrast::ground(tint, fill, backdrop))) << panel_theme::rawValue(c.theme).toStdString();
        // A white window behind is what a thinner fill loses to.
        EXPECT_FALSE(GlassContrast::readable(GlassContrast::ground(tint, fill - 0.01, Qt::white)))
            << panel_theme::rawValue(c.theme).toStdString() << " could be thinner";
        EXPECT_GE(fill, GlassContrast::designedFill);
    }
}

TEST(GlassContrast, TheGroundIsTheFillThenTheTintOverTheBackdrop)
{
    const QColor ground = GlassContrast::ground(QColor(255, 0, 0), 0.5, Qt::white);
    // White halved by the fill, then a fifth of red over it.
    EXPECT_NEAR(ground.redF(), 0.2 + 0.8 * 0.5, 1e-3);
    EXPECT_NEAR(ground.greenF(), 0.8 * 0.5, 1e-3);
    EXPECT_NEAR(ground.blueF(), 0.8 * 0.5, 1e-3);
}

// Over windows that show through, the fill rises until black text on white behind the glass
// stands at most 1.25:1 against it, on the glass and on the lightest surface laid on it: the
// least such fill, never below the readable one.
TEST(GlassContrast, OverWindowsThatShowThroughTheFillKeepsTheirTextFaint)
{
    for (const PanelTheme theme : {PanelTheme::spotlight, PanelTheme::sunset, PanelTheme::clay}) {
        const QColor tint = panel_theme::tint(theme);
        const double fill = GlassContrast::seeThroughFillOpacity(tint);
        const auto showThrough = [&](double at) {
            return std::max(GlassContrast::showThrough(tint, at, Qt::transparent),
                            GlassContrast::showThrough(tint, at, PanelInk::surfaceElevated()));
        };
        EXPECT_LE(showThrough(fill), GlassContrast::showThroughMaximum) << panel_theme::rawValue(theme).toStdString();
        EXPECT_GT(showThrough(fill - 0.01), GlassContrast::showThroughMaximum) << panel_theme::rawValue(theme).toStdString() << " could be thinner";
        EXPECT_GT(fill, GlassContrast::fillOpacity(tint)) << "the text behind would compete at the readable fill";
        EXPECT_LT(fill, 1.0);
    }
}
