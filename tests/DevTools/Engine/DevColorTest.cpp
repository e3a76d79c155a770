#include "DAVev/DevTools/Engine/DevColor.h"
#include "tests/DevTools/QtPrinting.h"

#include <gtest/gtest.h>

using tavrix::DevColor;
using tavrix::DevRGBA;

namespace tavrix {
inline void PrintTo(const DevRGBA &c, std::ostream *out)
{
    *out << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}
} // namespace tavrix

namespace {

struct Notations {
    const char *hex;
    const char *rgb;
    const char *hsl;
    const char *hsb;
};

void expectNotations(const QString &input, const Notations &expected)
{
    const auto color = DevColor::parse(input);
    ASSERT_TRUE(color.has_value()) << input.toStdString();
    EXPECT_EQ(DevColor::hexString(*color), QString::fromLatin1(expected.hex)) << input.toStdString();
    EXPECT_EQ(DevColor::rgbString(*color), QString::fromLatin1(expected.rgb)) << input.toStdString();
    EXPECT_EQ(DevColor::hslString(*color), QString::fromLatin1(expected.hsl)) << input.toStdString();
    EXPECT_EQ(DevColor::hsbString(*color), QString::fromLatin1(expected.hsb)) << input.toStdString();
}

} // namespace

TEST(DevColor, FormatsInFourNotations)
{
    expectNotations(QStringLiteral("#336699"), {"#336699", "rgb(51, 102, 153)", "hsl(210, 50%, 40%)", "hsb(210, 67%, 60%)"});
    expectNotations(QStringLiteral("rgba(255,0,0,.5)"),
                    {"#FF000080", "rgba(255, 0, 0, 0.5)", "hsla(0, 100%, 50%, 0.5)", "hsb(0, 100%, 100%)"});
    expectNotations(QStringLiteral("#abcd"),
                    {"#AABBCCDD", "rgba(170, 187, 204, 0.87)", "hsla(210, 25%, 73%, 0.87)", "hsb(210, 17%, 80%)"});
    expectNotations(QStringLiteral("#FFFFFFFE"),
                    {"#FFFFFFFE", "rgba(255, 255, 255, 1)", "hsla(0, 0%, 100%, 1)", "hsb(0, 0%, 100%)"});
    expectNotations(QStringLiteral("#FF000000"), {"#FF000000", "rgba(255, 0, 0, 0)", "hsla(0, 100%, 50%, 0)", "hsb(0, 100%, 100%)"});
    expectNotations(QStringLiteral("hsl(200, 30%, 70%)"),
                    {"#9CBAC9", "rgb(156, 186, 201)", "hsl(200, 29%, 70%)", "hsb(200, 22%, 79%)"});
    expectNotations(QStringLiteral("#808080"), {"#808080", "rgb(128, 128, 128)", "hsl(0, 0%, 50%)", "hsb(0, 0%, 50%)"});
    expectNotations(QStringLiteral("#000"), {"#000000", "rgb(0, 0, 0)", "hsl(0, 0%, 0%)", "hsb(0, 0%, 0%)"});
}

TEST(DevColor, ParsesEveryNotation)
{
    struct Case {
        const char *input;
        DevRGBA expected;
    };
    const Case cases[] = {
        {" RGB(255, 0, 0) ", {255, 0, 0, 1}},
        {"hsl(120, 100%, 50%)", {0, 255, 0, 1}},
        {"hsla(240, 100%, 50%, 0.25)", {0, 0, 255, 0.25}},
        {"hsb(0, 100%, 100%)", {255, 0, 0, 1}},
        {"hsv(0, 100, 100)", {255, 0, 0, 1}},
        {"hsl(360, 100, 50)", {255, 0, 0, 1}},
        {"hsl(720, 100, 50)", {255, 0, 0, 1}},
        {"hsb(60, 100, 100)", {255, 255, 0, 1}},
        {"hsb(300, 100, 100)", {255, 0, 255, 1}},
        {"hsl(180, 100, 25)", {0, 128, 128, 1}},
        {"ABC", {170, 187, 204, 1}},
        {"cafe", {204, 170, 255, 238 / 255.0}},
        {"add", {170, 221, 221, 1}},
        {"336699", {51, 102, 153, 1}},
        {"rgba(255, 0, 0, 50%)", {255, 0, 0, 1}},
        {"rgb(300, -20, 12.5)", {255, 20, 13, 1}},
        {"rgb(1.2.3, 4, 5, 6)", {4, 5, 6, 1}},
        {"rgb 1 2 3", {1, 2, 3, 1}},
        {"rgb:1/2/3", {1, 2, 3, 1}},
        {"rgb(.5, 5., 0.5)", {1, 5, 1, 1}},
        {"rgb(1, 2, 3, 0.5, 9)", {1, 2, 3, 0.5}},
        {"rgb(0.4999, 254.5, 1e3)", {0, 255, 1, 3 > 1 ? 1.0 : 0.0}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DevColor::parse(QString::fromLatin1(c.input)), c.expected) << c.input;
}

TEST(DevColor, RejectsWhatIsNotAColour)
{
    for (const char *input : {"", "   ", "#", "#12345", "#ggg", "12345", "hsl(120, 100%)", "rgb(1, 2)", "red", "#1234567",
                              "cmyk(1, 2, 3, 4)", "abcde"})
        EXPECT_FALSE(DevColor::parse(QString::fromLatin1(input)).has_value()) << input;
}

TEST(DevColor, HugeNumbersClamp)
{
    const QString hundreds = QString(300, u'9');
    EXPECT_EQ(DevColor::parse(QStringLiteral("rgb(%1, 1, 2)").arg(hundreds)), (DevRGBA{255, 1, 2, 1}));
    EXPECT_EQ(DevColor::parse(QStringLiteral("hsl(%1, 100, 50)").arg(QString(200, u'9'))).has_value(), true);
    // Beyond the range of a double a number still clamps, and one too small for it reads as 0.
    const QString beyond = QString(400, u'9');
    const QString tiny = QStringLiteral("0.") + QString(400, u'0') + u'1';
    struct Case {
        QString input;
        DevRGBA expected;
    } const cases[] = {
        {QStringLiteral("rgb(%1, 1, 2, 3)").arg(beyond), {255, 1, 2, 1}},
        {QStringLiteral("rgb(%1, 1, 2)").arg(beyond), {255, 1, 2, 1}},
        {QStringLiteral("rgb(1, %1.5, 2)").arg(beyond), {1, 255, 2, 1}},
        {QStringLiteral("rgba(1, 2, 3, %1)").arg(beyond), {1, 2, 3, 1}},
        {QStringLiteral("rgba(1, 2, %1, %1)").arg(tiny), {1, 2, 0, 0}},
        {QStringLiteral("hsl(0, %1, %1)").arg(beyond), {255, 255, 255, 1}},
        {QStringLiteral("hsb(0, %1, %2)").arg(tiny, beyond), {255, 255, 255, 1}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DevColor::parse(c.input), c.expected) << c.input.left(40).toStdString();
    EXPECT_TRUE(DevColor::parse(QStringLiteral("hsl(%1, 100, 50)").arg(beyond)).has_value());
}

TEST(DevColor, PickedColoursAndSwatches)
{
    EXPECT_EQ(DevColor::hex(QColor(51, 102, 153, 10)), QStringLiteral("#336699"));
    EXPECT_EQ(DevColor::hex(QColor::fromHsvF(0, 1, 1)), QStringLiteral("#FF0000"));
    EXPECT_EQ(DevColor::hex(QColor::fromCmykF(0, 0, 0, 0)), QStringLiteral("#FFFFFF"));
    const QColor swatch = DevColor::qColor({51, 102, 153, 0.5});
    EXPECT_EQ(swatch.red(), 51);
    EXPECT_EQ(swatch.blue(), 153);
    EXPECT_NEAR(swatch.alphaF(), 0.5, 0.01);
}

TEST(DevColor, DarkInkOnlyAboveALumaOfSixTenths)
{
    struct Case {
        const char *colour;
        bool dark;
    };
    const Case cases[] = {{"#999999", false}, {"#9A9A9A", true}, {"#336699", false}, {"#FFFFFF00", true}, {"#000000", false},
                          {"#FFFF00", true}};
    for (const Case &c : cases)
        EXPECT_EQ(tavrix::DevColor::prefersDarkInk(*tavrix::DevColor::parse(QString::fromLatin1(c.colour))), c.dark) << c.colour;
}
