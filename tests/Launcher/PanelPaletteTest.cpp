#include "DAVev/Launcher/PanelPalette.h"

#include <gtest/gtest.h>

#include <string>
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

// The whole table: every field of every theme, in the order spotlight, sunset, clay.
TEST(PanelPalette, EachThemeHasItsOwnColours)
{
    struct Rgba {
        double r, g, b, a;
    };
    struct Row {
        const char *field;
        QColor PanelPalette::*member;
        Rgba perTheme[3];
    };
    const std::vector<Row> rows{
        {"panelTop", &PanelPalette::panelTop, {{29 / 255.0, 32 / 255.0, 48 / 255.0, 1}, {240 / 255.0, 175 / 255.0, 130 / 255.0, 1}, {217 / 255.0, 198 / 255.0, 158 / 255.0, 1}}},
        {"panelBottom", &PanelPalette::panelBottom, {{15 / 255.0, 17 / 255.0, 25 / 255.0, 1}, {214 / 255.0, 120 / 255.0, 95 / 255.0, 1}, {203 / 255.0, 180 / 255.0, 135 / 255.0, 1}}},
        {"border", &PanelPalette::border, {{1, 1, 1, 0.14}, {1, 1, 1, 0.5}, {0.353, 0.271, 0.141, 0.22}}},
        {"keyBg", &PanelPalette::keyBg, {{1, 1, 1, 0.16}, {1, 1, 1, 0.38}, {229 / 255.0, 214 / 255.0, 180 / 255.0, 1}}},
        {"keyBorder", &PanelPalette::keyBorder, {{1, 1, 1, 0.24}, {1, 1, 1, 0.6}, {0.353, 0.271, 0.141, 0.15}}},
        {"keyText", &PanelPalette::keyText, {{1, 1, 1, 0.88}, {0.227, 0.176, 0.114, 1}, {0.341, 0.29, 0.216, 1}}},
        {"brand", &PanelPalette::brand, {{1, 1, 1, 1}, {0.18, 0.13, 0.09, 1}, {0.165, 0.137, 0.086, 1}}},
        {"sub", &PanelPalette::sub, {{1, 1, 1, 0.66}, {0.34, 0.26, 0.18, 1}, {0.435, 0.376, 0.282, 1}}},
        {"pillBg", &PanelPalette::pillBg, {{1, 1, 1, 0.18}, {1, 1, 1, 0.44}, {229 / 255.0, 214 / 255.0, 180 / 255.0, 1}}},
        {"pillBorder", &PanelPalette::pillBorder, {{1, 1, 1, 0.26}, {1, 1, 1, 0.62}, {0.353, 0.271, 0.141, 0.15}}},
        {"pillText", &PanelPalette::pillText, {{1, 1, 1, 0.94}, {0.227, 0.176, 0.114, 1}, {0.341, 0.29, 0.216, 1}}},
        {"tooltipBg", &PanelPalette::tooltipBg, {{1, 1, 1, 1}, {0.18, 0.13, 0.09, 1}, {0.165, 0.137, 0.086, 1}}},
        {"tooltipText", &PanelPalette::tooltipText, {{0.09, 0.09, 0.11, 1}, {0.96, 0.92, 0.85, 1}, {0.941, 0.894, 0.8, 1}}},
        {"ring", &PanelPalette::ring, {{0.55, 0.66, 1.0, 1}, {0.753, 0.286, 0.184, 1}, {0.749, 0.384, 0.2, 1}}},
    };
    ASSERT_EQ(rows.size(), 14u);
    const PanelTheme themes[] = {PanelTheme::spotlight, PanelTheme::sunset, PanelTheme::clay};
    for (const Row &row : rows) {
        for (int t = 0; t < 3; ++t) {
            SCOPED_TRACE(std::string(row.field) + " of theme " + std::to_string(t));
            const Rgba &want = row.perTheme[t];
            expectColour(PanelPalette::make(themes[t]).*row.member, want.r, want.g, want.b, want.a);
        }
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
