#include "DAVev/Core/JsonReader.h"
#include "DAVev/Screenshot/AnnotationObject.h"
#include "DAVev/Screenshot/CaptureTool.h"
#include "DAVev/Screenshot/StrokeThickness.h"
#include "tests/Support/QtPrinters.h"

#include <QColorSpace>

#include <gtest/gtest.h>

using namespace tavrix;
using nlohmann::json;

namespace {

const QUuid recordId = QUuid::fromString(QStringLiteral("0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0"));

AnnotationObject textRecord()
{
    return {recordId, AnnotationKind::text, {{10, 20}}, RGBAColor::red, 4, QStringLiteral("hi"),
            QRectF(10, -40, 220, 60), false};
}

AnnotationObject decode(const json &document)
{
    return AnnotationObject::fromJson(JsonReader(document));
}

// Where decoding failed and why, or "decoded" when the document was accepted.
std::string failure(const json &document)
{
    try {
        decode(document);
    } catch (const JsonReader::Error &error) {
        return (error.path() + QStringLiteral(": ") + error.description()).toStdString();
    }
    return "decoded";
}

} // namespace

TEST(RGBAColor, PaletteOrderDefaultAndDarkGrey)
{
    const std::array<RGBAColor, 7> expected{{
        {0.94, 0.27, 0.23, 1}, {1, 0.58, 0, 1}, {1, 0.85, 0.2, 1}, {0.3, 0.78, 0.35, 1},
        {0, 0.55, 1, 1}, {1, 1, 1, 1}, {0.12, 0.12, 0.12, 1},
    }};
    EXPECT_EQ(RGBAColor::palette, expected);
    EXPECT_EQ(RGBAColor::blue, (RGBAColor{0, 0.55, 1, 1}));
    EXPECT_EQ(RGBAColor::black, (RGBAColor{0.12, 0.12, 0.12, 1}));
}

TEST(RGBAColor, ReadsAnyColourSpecAsSRGB)
{
    const struct {
        QColor color;
        RGBAColor expected;
    } cases[] = {
        {QColor::fromRgbF(0.25f, 0.5f, 0.75f, 0.5f), {0.25, 0.5, 0.75, 0.5}},
        {QColor::fromHsvF(0, 1, 1), {1, 0, 0, 1}},
        {QColor::fromCmykF(0, 0, 0, 1), {0, 0, 0, 1}},
        {QColor(Qt::white).toHsl(), {1, 1, 1, 1}},
    };
    for (const auto &c : cases) {
        const RGBAColor read = RGBAColor::fromQColor(c.color);
        EXPECT_NEAR(read.r, c.expected.r, 1e-4) << c.color.name().toStdString();
        EXPECT_NEAR(read.g, c.expected.g, 1e-4);
        EXPECT_NEAR(read.b, c.expected.b, 1e-4);
        EXPECT_NEAR(read.a, c.expected.a, 1e-4);
        // Back to a QColor and again: the same colour.
        const RGBAColor again = RGBAColor::fromQColor(read.toQColor());
        EXPECT_NEAR(again.g, read.g, 1e-4);
    }
}

TEST(StrokeThickness, WidthsRawValuesAndLabelKeys)
{
    const struct {
        StrokeThickness thickness;
        double width;
        const char *raw;
    } cases[] = {{StrokeThickness::thin, 2, "thin"}, {StrokeThickness::medium, 4, "medium"}, {StrokeThickness::thick, 7, "thick"}};
    ASSERT_EQ(allCases<StrokeThickness>().size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(allCases<StrokeThickness>()[i], cases[i].thickness);
        EXPECT_EQ(strokeWidth(cases[i].thickness), cases[i].width);
        EXPECT_EQ(rawValue(cases[i].thickness), QString::fromLatin1(cases[i].raw));
        EXPECT_EQ(fromRawValue<StrokeThickness>(QString::fromLatin1(cases[i].raw)), cases[i].thickness);
        EXPECT_EQ(labelKey(cases[i].thickness), QStringLiteral("annot.width.") + QString::fromLatin1(cases[i].raw));
    }
    EXPECT_EQ(fromRawValue<StrokeThickness>(u"Thin"), std::nullopt);
}

TEST(CaptureTool, TheToolTable)
{
    using K = AnnotationKind;
    const struct {
        CaptureTool tool;
        const char *raw;
        const char *image;
        bool thickness, fill, color;
        std::optional<AnnotationKind> kind;
    } rows[] = {
        {CaptureTool::move, "move", "arrow.up.left.and.arrow.down.right", false, false, false, std::nullopt},
        {CaptureTool::rectangle, "rectangle", "rectangle", true, true, true, K::rectangle},
        {CaptureTool::ellipse, "ellipse", "circle", true, true, true, K::ellipse},
        {CaptureTool::arrow, "arrow", "arrow.up.right", true, false, true, K::arrow},
        {CaptureTool::pen, "pen", "pencil.tip", true, false, true, K::pen},
        {CaptureTool::text, "text", "character", false, false, true, K::text},
        {CaptureTool::callout, "callout", "text.bubble", false, false, true, K::callout},
        {CaptureTool::mosaic, "mosaic", "square.grid.3x3.fill", false, false, false, K::mosaic},
        {CaptureTool::spotlight, "spotlight", "flashlight.on.fill", false, false, false, K::spotlight},
        {CaptureTool::longshot, "longshot", "scroll.fill", false, false, false, std::nullopt},
    };
    ASSERT_EQ(allCases<CaptureTool>().size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const auto &row = rows[i];
        SCOPED_TRACE(row.raw);
        EXPECT_EQ(allCases<CaptureTool>()[i], row.tool);
        EXPECT_EQ(rawValue(row.tool), QString::fromLatin1(row.raw));
        EXPECT_EQ(CaptureToolTraits::labelKey(row.tool), QStringLiteral("annot.tool.") + QString::fromLatin1(row.raw));
        const CaptureToolTraits traits = CaptureToolTraits::of(row.tool);
        EXPECT_STREQ(traits.systemImage, row.image);
        EXPECT_EQ(traits.supportsThickness, row.thickness);
        EXPECT_EQ(traits.supportsFill, row.fill);
        EXPECT_EQ(traits.supportsColor, row.color);
        EXPECT_EQ(traits.kind, row.kind);
        EXPECT_EQ(CaptureToolTraits::isLongShot(row.tool), row.tool == CaptureTool::longshot);
    }
}

TEST(AnnotationObject, RectIsNormalisedAndZeroWithoutPoints)
{
    AnnotationObject record = textRecord();
    record.points = {{50, 80}, {60, 90}, {20, 30}};
    EXPECT_EQ(record.rect(), QRectF(20, 30, 30, 50)); // the last point is the origin
    record.points = {{7, 8}};
    EXPECT_EQ(record.rect(), QRectF(7, 8, 0, 0));
    record.points.clear();
    EXPECT_EQ(record.rect(), QRectF());
}

TEST(AnnotationObject, TranslateMovesPointsAndBoxTogether)
{
    AnnotationObject text = textRecord();
    text.translate(QSizeF(5, -3));
    EXPECT_EQ(text.points, (std::vector<QPointF>{{15, 17}}));
    EXPECT_EQ(text.box, QRectF(15, -43, 220, 60));

    AnnotationObject empty = textRecord();
    empty.points.clear();
    empty.box.reset();
    const AnnotationObject before = empty;
    empty.translate(QSizeF(5, -3));
    EXPECT_EQ(empty, before);
    EXPECT_FALSE(empty.box.has_value());
}

TEST(AnnotationObject, EncodesKeysInOrderWithTheUpperCaseId)
{
    EXPECT_EQ(textRecord().toJson().dump(),
              R"({"id":"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0","kind":"text","points":[[10.0,20.0]],)"
              R"("color":{"r":0.94,"g":0.27,"b":0.23,"a":1.0},"lineWidth":4.0,"text":"hi",)"
              R"("box":[[10.0,-40.0],[220.0,60.0]],"filled":false})");
    AnnotationObject arrow = textRecord();
    arrow.kind = AnnotationKind::arrow;
    arrow.box.reset();
    EXPECT_FALSE(arrow.toJson().contains("box"));
}

TEST(AnnotationObject, DecodesWhatItEncodesWithTheBoxOptional)
{
    const AnnotationObject record = textRecord();
    EXPECT_EQ(decode(json::parse(record.toJson().dump())), record);

    json missing = json::parse(record.toJson().dump());
    missing.erase("box");
    json null = missing;
    null["box"] = nullptr;
    EXPECT_FALSE(decode(missing).box.has_value());
    EXPECT_FALSE(decode(null).box.has_value());
}

TEST(AnnotationObject, DecodingFailsWithThePathOfWhatIsWrong)
{
    const json valid = json::parse(textRecord().toJson().dump());
    const struct {
        const char *name;
        std::function<void(json &)> change;
        std::string path;
    } cases[] = {
        {"no text", [](json &d) { d.erase("text"); }, ": No value for the key \"text\"."},
        {"no filled", [](json &d) { d.erase("filled"); }, ": No value for the key \"filled\"."},
        {"no green", [](json &d) { d["color"].erase("g"); }, "color: No value for the key \"g\"."},
        {"alpha a string", [](json &d) { d["color"]["a"] = "1"; }, "color.a: Expected a number but found a string."},
        {"unknown kind", [](json &d) { d["kind"] = "blur"; }, "kind: Unknown annotation kind \"blur\"."},
        {"bad id", [](json &d) { d["id"] = "nope"; }, "id: Invalid UUID string."},
        {"three-number point", [](json &d) { d["points"][0] = {1, 2, 3}; }, "points[0]: Expected a point of two numbers."},
    };
    for (const auto &c : cases) {
        json document = valid;
        c.change(document);
        EXPECT_EQ(failure(document), c.path) << c.name;
    }
}
