#include "DAVev/Screenshot/AnnotationPainter.h"
#include "DAVev/Screenshot/CaptureSpace.h"
#include "DAVev/Screenshot/InlineCaptureView.h"
#include "DAVev/Screenshot/Pixellation.h"
#include "DAVev/Screenshot/ResizableTextBox.h"
#include "tests/Support/ManualScheduler.h"
#include "tests/Support/QtPrinters.h"

#include <QPainter>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <numbers>

using namespace tavrix;

namespace {

const QSizeF canvas(200, 150);
const QRgb red = qRgb(240, 69, 59); // RGBAColor::red at 8 bits

QImage flatStill(double scale)
{
    QImage still((canvas * scale).toSize(), QImage::Format_RGB32);
    still.fill(qRgb(128, 128, 128));
    still.setDevicePixelRatio(scale);
    return still;
}

QImage patternedStill(double scale)
{
    QImage still((canvas * scale).toSize(), QImage::Format_RGB32);
    for (int y = 0; y < still.height(); ++y)
        for (int x = 0; x < still.width(); ++x)
            still.setPixel(x, y, qRgb((x * 7) % 256, (y * 5) % 256, ((x + y) * 3) % 256));
    still.setDevicePixelRatio(scale);
    return still;
}

// The still with `records` on it, clipped to `region`, the way the canvas paints them.
QImage paint(const QImage &still, const std::vector<AnnotationObject> &records, const QRectF &region)
{
    QImage image(still.size(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(still.devicePixelRatio());
    const QImage pixelated = Pixellation::pixellate(still);
    QPainter painter(&image);
    painter.setTransform(CaptureSpace::canvasTransform(canvas.height()));
    const QRectF bounds(QPointF(0, 0), canvas);
    CaptureSpace::drawImage(painter, bounds, still, QRectF(still.rect()));
    painter.setClipRect(region);
    for (const AnnotationObject &record : records)
        AnnotationPainter::paint(painter, record, {bounds, region, &pixelated});
    return image;
}

QRgb at(const QImage &image, QPointF point)
{
    const double scale = image.devicePixelRatio();
    return image.pixel(int(point.x() * scale), int((canvas.height() - point.y()) * scale));
}

AnnotationObject record(AnnotationKind kind, std::vector<QPointF> points, double lineWidth = 6,
                        RGBAColor color = RGBAColor::red)
{
    AnnotationObject object;
    object.id = QUuid::createUuid();
    object.kind = kind;
    object.points = std::move(points);
    object.color = color;
    object.lineWidth = lineWidth;
    return object;
}

QPointF along(QPointF from, double angle, double length)
{
    return from + length * QPointF(std::cos(angle), std::sin(angle));
}

bool near(QRgb a, QRgb b, int tolerance)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// What a probe expects of its pixel.
enum class Expect { still, ink, changed, tinted };

struct Probe {
    QPointF point;
    Expect expect;
    const char *what;
};

struct Case {
    const char *name;
    AnnotationObject object;
    std::vector<Probe> probes;
};

std::vector<Case> probeCases()
{
    AnnotationObject filled = record(AnnotationKind::rectangle, {{40, 40}, {120, 100}});
    filled.filled = true;
    filled.color = {0.94, 0.27, 0.23, 0.5};
    AnnotationObject callout = record(AnnotationKind::callout, {{40, 30}, {160, 70}}, 1);
    const QPointF tip(140, 70);
    const double barb = std::numbers::pi / 7;
    return {
        {"rectangle",
         record(AnnotationKind::rectangle, {{40, 40}, {120, 100}}),
         {{{40.5, 70.5}, Expect::ink, "the stroke on the edge"},
          {{37.5, 37.5}, Expect::ink, "the mitred outer corner"},
          {{80.5, 70.5}, Expect::still, "the centre"}}},
        {"ellipse",
         record(AnnotationKind::ellipse, {{40, 40}, {120, 100}}),
         {{{40.5, 70.5}, Expect::ink, "left edge midpoint"},
          {{119.5, 70.5}, Expect::ink, "right edge midpoint"},
          {{80.5, 40.5}, Expect::ink, "bottom edge midpoint"},
          {{80.5, 99.5}, Expect::ink, "top edge midpoint"},
          {{42.5, 42.5}, Expect::still, "a corner of its rectangle"},
          {{80.5, 70.5}, Expect::still, "the centre"}}},
        {"filled half-transparent rectangle", filled, {{{80.5, 70.5}, Expect::ink, "opaque at the centre"}}},
        {"arrow at width 2",
         record(AnnotationKind::arrow, {{40, 70}, tip}, 2),
         {{along(tip, std::numbers::pi - barb, 11.7), Expect::changed, "a barb 12 long"},
          {along(tip, std::numbers::pi + barb, 9), Expect::changed, "the other barb"},
          {along(tip, std::numbers::pi - barb, 14.5), Expect::still, "past the barb and its round cap"},
          {{130.5, 72.5}, Expect::still, "inside the open head"}}},
        {"arrow at width 7",
         record(AnnotationKind::arrow, {{40, 70}, tip}, 7),
         {{along(tip, std::numbers::pi - barb, 21), Expect::ink, "a barb 22.4 long"},
          {along(tip, std::numbers::pi - barb, 22.4 + 3.5 + 1.5), Expect::still, "past its cap"}}},
        {"pen",
         record(AnnotationKind::pen, {{40, 40}, {80, 60}, {120, 40}}),
         {{{60.5, 50.5}, Expect::ink, "on a straight segment"},
          {{80, 60}, Expect::ink, "through the middle point"},
          {along({40, 40}, std::atan2(-20, -40), 2), Expect::changed, "the round cap"},
          {along({40, 40}, std::atan2(-20, -40), 4.8), Expect::still, "past lw/2"}}},
        {"pen of one point", record(AnnotationKind::pen, {{40, 40}}), {{{40.5, 40.5}, Expect::still, "nothing drawn"}}},
        {"callout without text",
         callout,
         {{{100.5, 50.5}, Expect::tinted, "the region tinted at 0.14"},
          {{40.5, 50.5}, Expect::ink, "the outline at width 2"},
          {{100.5, 100.5}, Expect::still, "no bubble without text"}}},
    };
}

class AnnotationRenderingTest : public ::testing::Test {
protected:
    test::ManualScheduler scheduler;
};

} // namespace

TEST_F(AnnotationRenderingTest, EachKindSetsItsDecisivePixels)
{
    const QRectF region(QPointF(0, 0), canvas);
    for (const Case &c : probeCases()) {
        for (const double scale : {1.0, 2.0}) {
            for (const bool patterned : {false, true}) {
                const QImage still = patterned ? patternedStill(scale) : flatStill(scale);
                const QImage image = paint(still, {c.object}, region);
                for (const Probe &probe : c.probes) {
                    const QRgb before = at(still, probe.point);
                    const QRgb after = at(image, probe.point);
                    const std::string label = std::string(c.name) + ", " + probe.what + ", scale " +
                                              std::to_string(int(scale)) + (patterned ? ", patterned" : ", grey");
                    switch (probe.expect) {
                    case Expect::still:
                        EXPECT_EQ(after, before) << label;
                        break;
                    case Expect::ink:
                        EXPECT_TRUE(near(after, red, 1)) << label << ": " << std::hex << after;
                        break;
                    case Expect::changed:
                        EXPECT_NE(after, before) << label;
                        break;
                    case Expect::tinted: {
                        const auto blend = [](int under, int over) { return int(std::lround(under + (over - under) * 0.14)); };
                        const QRgb expected = qRgb(blend(qRed(before), qRed(red)), blend(qGreen(before), qGreen(red)),
                                                   blend(qBlue(before), qBlue(red)));
                        EXPECT_TRUE(near(after, expected, 1)) << label << ": " << std::hex << after;
                        break;
                    }
                    }
                }
            }
        }
    }
    // Grey 128 under red at 0.14.
    const QImage tinted = paint(flatStill(1), {probeCases().back().object}, region);
    EXPECT_NEAR(qRed(at(tinted, {100.5, 50.5})), 144, 1);
}

TEST_F(AnnotationRenderingTest, ACalloutBubbleAndTailNeedText)
{
    const QRectF region(QPointF(0, 0), canvas);
    AnnotationObject callout = record(AnnotationKind::callout, {{40, 20}, {160, 60}}, 1);
    callout.box = QRectF(15, 80, 170, 58);
    const QImage bare = paint(flatStill(1), {callout}, region);
    EXPECT_EQ(qRed(at(bare, {100.5, 80.5})), 128) << "no bubble without text";
    callout.text = QStringLiteral("Hi");
    const QImage bubble = paint(flatStill(1), {callout}, region);
    EXPECT_NE(at(bubble, {100.5, 80.5}), qRgb(128, 128, 128)) << "the bubble's bottom edge";
    EXPECT_NE(at(bubble, {100.5, 64.5}), qRgb(128, 128, 128)) << "the tail's tip, 16 towards the region";
    EXPECT_EQ(at(bubble, {100.5, 62.5}), qRgb(128, 128, 128)) << "nothing beyond the tip";

    callout.box = QRectF(60, 31.5, 80, 60); // the centre 1.5 above the region
    EXPECT_NE(at(paint(flatStill(1), {callout}, region), {100.5, 16.5}), qRgb(128, 128, 128)) << "a tail";
    callout.box = QRectF(60, 30, 80, 60); // the centre on the region's edge
    EXPECT_EQ(at(paint(flatStill(1), {callout}, region), {100.5, 16.5}), qRgb(128, 128, 128)) << "no tail";
}

TEST_F(AnnotationRenderingTest, TextInksOnlyInsideItsBoxAndWraps)
{
    const QRectF region(QPointF(0, 0), canvas);
    const QRectF box(30, 20, 140, 110);
    AnnotationObject text = record(AnnotationKind::text, {{30, 100}}, 4, RGBAColor::white);
    const auto inkRows = [&](const QImage &image) {
        std::set<int> rows;
        const QRectF inner = box.adjusted(8, 8, -8, -8);
        const double scale = image.devicePixelRatio();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                if (qRed(image.pixel(x, y)) == 128)
                    continue;
                const QPointF point((x + 0.5) / scale, canvas.height() - (y + 0.5) / scale);
                EXPECT_TRUE(inner.contains(point)) << "ink at " << point.x() << "," << point.y();
                rows.insert(y);
            }
        return rows;
    };
    text.box = box;
    text.text = QStringLiteral("Tavrix");
    const std::set<int> word = inkRows(paint(flatStill(2), {text}, region));
    ASSERT_FALSE(word.empty());
    text.text = QStringLiteral("A sentence much wider than its box wraps");
    const std::set<int> sentence = inkRows(paint(flatStill(2), {text}, region));
    EXPECT_GT(*sentence.rbegin() - *sentence.begin(), 2 * (*word.rbegin() - *word.begin())) << "more lines";
    text.text.clear();
    EXPECT_TRUE(inkRows(paint(flatStill(1), {text}, region)).empty());
    text.text = QStringLiteral("x");
    text.box.reset();
    EXPECT_TRUE(inkRows(paint(flatStill(1), {text}, region)).empty());
}

TEST_F(AnnotationRenderingTest, MosaicCellsAreMeansAlignedToTheBottomLeft)
{
    EXPECT_EQ(Pixellation::cellSize(1440), 30);
    EXPECT_EQ(Pixellation::cellSize(400), 10);
    EXPECT_EQ(Pixellation::cellSize(2880), 60);
    EXPECT_FLOAT_EQ(float(Pixellation::cellSize(500)), 500.0f / 48);

    // Two-colour stripes of one pixel: every full cell is their mean.
    QImage still(400, 300, QImage::Format_RGB32);
    for (int x = 0; x < 400; ++x)
        for (int y = 0; y < 300; ++y)
            still.setPixel(x, y, x % 2 ? qRgb(200, 0, 0) : qRgb(100, 0, 0));
    const QImage cells = Pixellation::pixellate(still);
    EXPECT_EQ(qRed(cells.pixel(0, 299)), 150);
    EXPECT_EQ(cells.pixel(9, 290), cells.pixel(0, 299)) << "one cell";
    // 300 rows from the bottom: the top cell spans the ten rows 0..9 of the image.
    EXPECT_EQ(qRed(cells.pixel(5, 0)), 150);

    QImage gradient(480, 300, QImage::Format_RGB32);
    for (int x = 0; x < 480; ++x)
        for (int y = 0; y < 300; ++y)
            gradient.setPixel(x, y, qRgb(x / 2, y / 2, 0));
    const QImage grid = Pixellation::pixellate(gradient);
    // Rows count up from the bottom edge: 300 = 30 × 10, so the cell boundary lies at row 290.
    EXPECT_NE(grid.pixel(5, 289), grid.pixel(5, 290));
    EXPECT_EQ(grid.pixel(5, 290), grid.pixel(5, 299));
    EXPECT_EQ(grid.pixel(9, 295), grid.pixel(0, 295));
    EXPECT_NE(grid.pixel(10, 295), grid.pixel(9, 295));
}

TEST_F(AnnotationRenderingTest, AMosaicShowsThePixellatedStillOnlyInsideItsRectangle)
{
    const QRectF region(QPointF(0, 0), canvas);
    for (const double scale : {1.0, 2.0}) {
        const QImage still = patternedStill(scale);
        const QImage cells = Pixellation::pixellate(still);
        const QImage image = paint(still, {record(AnnotationKind::mosaic, {{50, 50}, {150, 100}})}, region);
        EXPECT_EQ(at(image, {60.5, 60.5}), at(cells, {60.5, 60.5})) << scale;
        EXPECT_EQ(at(image, {140.5, 95.5}), at(cells, {140.5, 95.5})) << scale;
        EXPECT_EQ(at(image, {40.5, 60.5}), at(still, {40.5, 60.5})) << scale;
        EXPECT_EQ(at(image, {100.5, 110.5}), at(still, {100.5, 110.5})) << scale;
    }
}

TEST_F(AnnotationRenderingTest, SpotlightsDarkenTheRegionOutsideTheirRectangles)
{
    const QRectF region(20, 20, 160, 110);
    const auto one = record(AnnotationKind::spotlight, {{40, 40}, {80, 80}});
    const auto two = record(AnnotationKind::spotlight, {{120, 40}, {160, 80}});
    const QImage single = paint(flatStill(1), {one}, region);
    EXPECT_EQ(qRed(at(single, {100.5, 100.5})), 64);
    EXPECT_EQ(qRed(at(single, {60.5, 60.5})), 128);
    EXPECT_EQ(qRed(at(single, {10.5, 10.5})), 128) << "past the region nothing changes";
    const QImage pair = paint(flatStill(1), {one, two}, region);
    EXPECT_EQ(qRed(at(pair, {100.5, 100.5})), 32);
    EXPECT_EQ(qRed(at(pair, {60.5, 60.5})), 64);
    EXPECT_EQ(qRed(at(pair, {140.5, 60.5})), 64);
}
