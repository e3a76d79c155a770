#include "DAVev/Panel/PanelPalette.h"

#include <gtest/gtest.h>

#include <vector>

using tavrix::PanelPalette;
using tavrix::PanelTheme;

namespace {

void expectColour(const QColor &actual, double r, double g, double b, double a = 1)
{
    EXPECT_NEAR(actual.redF(), r, 1e-4);
    EXPECT_NEAR(actual.greenF(), g, 1e-4);
    EXPECT_NEAR(actual.blueF(), b, 1e-4);
    EXPECT_NEAR(actual.alphaF(), a, 1e-4);
}

} // namespace

TEST(PanelPalette, EachThemeHasItsOwnColours)
{
    struct Case {
        PanelTheme theme;
        const char *field;
        QColor PanelPalette::*member;
        double r, g, b, a;
    };
    const std::vector<Case> cases{
        {PanelTheme::spotlight, "panelTop", &PanelPalette::panelTop, 29 / 255.0, 32 / 255.0, 48 / 255.0, 1},
        {PanelTheme::spotlight, "border", &PanelPalette::border, 1, 1, 1, 0.14},
        {PanelTheme::spotlight, "keyText", &PanelPalette::keyText, 1, 1, 1, 0.88},
        {PanelTheme::spotlight, "tooltipText", &PanelPalette::tooltipText, 0.09, 0.09, 0.11, 1},
        {PanelTheme::spotlight, "ring", &PanelPalette::ring, 0.55, 0.66, 1.0, 1},
        {PanelTheme::sunset, "panelBottom", &PanelPalette::panelBottom, 214 / 255.0, 120 / 255.0, 95 / 255.0, 1},
        {PanelTheme::sunset, "keyBg", &PanelPalette::keyBg, 1, 1, 1, 0.38},
        {PanelTheme::sunset, "sub", &PanelPalette::sub, 0.34, 0.26, 0.18, 1},
        {PanelTheme::sunset, "pillBorder", &PanelPalette::pillBorder, 1, 1, 1, 0.62},
        {PanelTheme::sunset, "ring", &PanelPalette::ring, 0.753, 0.286, 0.184, 1},
        {PanelTheme::clay, "border", &PanelPalette::border, 0.353, 0.271, 0.141, 0.22},
        {PanelTheme::clay, "keyBorder", &PanelPalette::keyBorder, 0.353, 0.271, 0.141, 0.15},
        {PanelTheme::clay, "brand", &PanelPalette::brand, 0.165, 0.137, 0.086, 1},
        {PanelTheme::clay, "tooltipText", &PanelPalette::tooltipText, 0.941, 0.894, 0.8, 1},
        {PanelTheme::clay, "ring", &PanelPalette::ring, 0.749, 0.384, 0.2, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.field);
        expectColour(PanelPalette::make(c.theme).*c.member, c.r, c.g, c.b, c.a);
    }
}

TEST(PanelPalette, ClayKeysAndPillsShareOneFill)
{
    const PanelPalette clay = PanelPalette::make(PanelTheme::clay);
    EXPECT_EQ(clay.keyBg, clay.pillBg);
    expectColour(clay.keyBg, 229 / 255.0, 214 / 255.0, 180 / 255.0);
}

TEST(PanelPalette, ThemesDifferAndAreBuiltTheSameEachTime)
{
    EXPECT_EQ(PanelPalette::make(PanelTheme::sunset), PanelPalette::make(PanelTheme::sunset));
    EXPECT_NE(PanelPalette::make(PanelTheme::spotlight), PanelPalette::make(PanelTheme::sunset));
    EXPECT_NE(PanelPalette::make(PanelTheme::sunset), PanelPalette::make(PanelTheme::clay));
}
