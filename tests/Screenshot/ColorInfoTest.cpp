#include "DAVev/Screenshot/ColorInfo.h"
#include "tests/Support/QtPrinters.h"

#include <gtest/gtest.h>

using tavrix::ColorInfo;

namespace {

struct Case {
    const char *name;
    QColor colour;
    const char *hex;
    const char *rgb;
    const char *hsb;
    std::optional<double> luma;
    bool isLight;
};

} // namespace

TEST(ColorInfo, DerivesEveryFormFromTheChannels)
{
    const Case cases[] = {
        {"white", QColor(255, 255, 255), "#FFFFFF", "rgb(255, 255, 255)", "hsb(0, 0%, 100%)", 1.0, true},
        {"black", QColor(0, 0, 0), "#000000", "rgb(0, 0, 0)", "hsb(0, 0%, 0%)", 0.0, false},
        {"red", QColor(255, 0, 0), "#FF0000", "rgb(255, 0, 0)", "hsb(0, 100%, 100%)", 0.299, false},
        {"yellow", QColor(255, 255, 0), "#FFFF00", "rgb(255, 255, 0)", "hsb(60, 100%, 100%)", 0.886, true},
        {"dodger blue", QColor(30, 144, 255), "#1E90FF", "rgb(30, 144, 255)", "hsb(210, 88%, 100%)", {}, false},
        {"half a channel", QColor::fromRgbF(0.5f, 0, 0), "#800000", "rgb(128, 0, 0)", "hsb(0, 100%, 50%)", {}, false},
        {"hue just below one", QColor::fromHsvF(0.9999f, 1, 1), "#FF0000", "rgb(255, 0, 0)", "hsb(360, 100%, 100%)", {}, false},
        {"grey 128", QColor(128, 128, 128), "#808080", "rgb(128, 128, 128)", "hsb(0, 0%, 50%)", 0.502, false},
        {"grey 179", QColor(179, 179, 179), "#B3B3B3", "rgb(179, 179, 179)", "hsb(0, 0%, 70%)", 0.702, true},
        {"grey 178", QColor(178, 178, 178), "#B2B2B2", "rgb(178, 178, 178)", "hsb(0, 0%, 70%)", 0.698, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ColorInfo info = ColorInfo::from(c.colour);
        EXPECT_EQ(info.hex, QString::fromLatin1(c.hex));
        EXPECT_EQ(info.rgb, QString::fromLatin1(c.rgb));
        EXPECT_EQ(info.hsb, QString::fromLatin1(c.hsb));
        EXPECT_EQ(info.isLight, c.isLight);
        EXPECT_EQ(info.swatch, c.colour.toRgb());
        if (c.luma) {
            const QColor rgb = c.colour.toRgb();
            EXPECT_NEAR(ColorInfo::luma(rgb.red(), rgb.green(), rgb.blue()), *c.luma, 0.0005);
        }
    }
}
