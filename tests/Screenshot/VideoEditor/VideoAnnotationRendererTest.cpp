#include "DAVev/Screenshot/Pixellation.h"
#include "DAVev/Screenshot/VideoEditor/VideoAnnotationRenderer.h"
#include "tests/Support/QtPrinters.h"

#include <QFontMetricsF>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace tavrix;

namespace {

VideoAnnotation makeAnnotation(VideoAnnotation::Kind kind, std::vector<QPointF> points,
                               StrokeThickness thickness = StrokeThickness::medium)
{
    VideoAnnotation annotation;
    annotation.kind = kind;
    annotation.points = std::move(points);
    annotation.thickness = thickness;
    annotation.color = RGBAColor{1, 0, 0, 1};
    return annotation;
}

QImage drawn(const std::vector<VideoAnnotation> &annotations, QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    VideoAnnotationRenderer::paint(painter, annotations, QSizeF(size));
    return image;
}

int alphaAt(const QImage &image, double x, double y)
{
    return qAlpha(image.pixel(int(x), int(y)));
}

int drawnPixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 0;
    return count;
}

QImage stripes(QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb((x * 7 + y * 3) % 256, (x * 13) % 256, (y * 5) % 256));
    return image;
}

} // namespace

TEST(VideoAnnotationRenderer, SizeTableFollowsTheHeightWithMinimums)
{
    struct Row {
        const char *what;
        double actual;
        double expected;
    };
    using R = VideoAnnotationRenderer;
    const std::vector<Row> rows{
        {"thin line at 720 px", R::lineWidth(StrokeThickness::thin, 720), 3.6},
        {"thin line on a 150 pt canvas", R::lineWidth(StrokeThickness::thin, 150), 1},
        {"thick line at 1080 px", R::lineWidth(StrokeThickness::thick, 1080), 17.28},
        {"medium line at 1080 px", R::lineWidth(StrokeThickness::medium, 1080), 9.72},
        {"medium font at 1080 px", R::fontSize(StrokeThickness::medium, 1080), 70.2},
        {"medium font at 200 pt", R::fontSize(StrokeThickness::medium, 200), 15},
        {"thin font at 100 pt", R::fontSize(StrokeThickness::thin, 100), 11},
        {"thick font at 1000 px", R::fontSize(StrokeThickness::thick, 1000), 90},
        {"arrow head for lw 2", R::arrowHeadLength(2), 12},
        {"arrow head for lw 4", R::arrowHeadLength(4), 14},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_NEAR(row.actual, row.expected, 1e-9);
    }
    EXPECT_NEAR(R::font(StrokeThickness::medium, 1080).pointSizeF() * 96.0 / 72.0, 70.2, 1e-9);
    EXPECT_EQ(R::font(StrokeThickness::medium, 1080).weight(), QFont::DemiBold);
}

TEST(VideoAnnotationRenderer, RectangleIsStrokedWithoutFill)
{
    // Thick on a 1000 px target: 16 px wide, 8 each side of the edge.
    const QImage image = drawn(
        {makeAnnotation(VideoAnnotation::Kind::rectangle, {{0.75, 0.75}, {0.25, 0.25}}, StrokeThickness::thick)},
        {1000, 1000});
    EXPECT_EQ(alphaAt(image, 250, 500), 255); // left edge
    EXPECT_EQ(alphaAt(image, 500, 750), 255); // bottom edge
    EXPECT_EQ(alphaAt(image, 500, 500), 0); // no fill
    EXPECT_EQ(image.pixelColor(250, 500).red(), 255);
    // Round joins: the square corner a mitre would fill stays clear.
    EXPECT_EQ(alphaAt(image, 243, 243), 0);
    EXPECT_EQ(alphaAt(image, 245, 250), 255);
}

TEST(VideoAnnotationRenderer, ArrowHeadIsFilledWithSidesAtASeventhOfPi)
{
    // lw 4 on a 400 px target (0.009 × 400 = 3.6 → 4), head 14 px.
    const QImage image = drawn({makeAnnotation(VideoAnnotation::Kind::arrow, {{0.1, 0.5}, {0.9, 0.5}})}, {400, 400});
    const double side = std::numbers::pi / 7;
    const QPointF tip(360, 200);
    // Just inside each barb, well off the shaft, the head is filled.
    const QPointF barb = tip - 12 * QPointF(std::cos(side), std::sin(side));
    EXPECT_EQ(alphaAt(image, barb.x() + 1, barb.y() + 2), 255);
    EXPECT_EQ(alphaAt(image, barb.x() + 1, 400 - barb.y() - 2), 255);
    // Past the barbs' reach nothing is drawn.
    EXPECT_EQ(alphaAt(image, tip.x() - 10, tip.y() - 14 * std::sin(side) - 3), 0);
    EXPECT_EQ(alphaAt(image, tip.x() + 4, tip.y()), 0);
}

TEST(VideoAnnotationRenderer, ZeroLengthArrowPointsAlongPositiveX)
{
    const QImage image = drawn({makeAnnotation(VideoAnnotation::Kind::arrow, {{0.5, 0.5}, {0.5, 0.5}})}, {400, 400});
    EXPECT_EQ(alphaAt(image, 190, 200), 255); // head behind the tip, along -x
    EXPECT_EQ(alphaAt(image, 210, 200), 0);
}

TEST(VideoAnnotationRenderer, WhatDrawsNothing)
{
    VideoAnnotation emptyText = makeAnnotation(VideoAnnotation::Kind::text, {{0.2, 0.2}});
    const std::vector<std::pair<const char *, VideoAnnotation>> rows{
        {"one-point pen", makeAnnotation(VideoAnnotation::Kind::pen, {{0.5, 0.5}})},
        {"arrow without points", makeAnnotation(VideoAnnotation::Kind::arrow, {})},
        {"empty text", emptyText},
        {"mosaic", makeAnnotation(VideoAnnotation::Kind::mosaic, {{0.1, 0.1}, {0.9, 0.9}})},
    };
    for (const auto &[what, annotation] : rows) {
        SCOPED_TRACE(what);
        EXPECT_EQ(drawnPixels(drawn({annotation}, {200, 200})), 0);
    }
}

TEST(VideoAnnotationRenderer, TwoPointPenDrawsOneSegment)
{
    const QImage image = drawn({makeAnnotation(VideoAnnotation::Kind::pen, {{0.1, 0.5}, {0.9, 0.5}})}, {400, 400});
    EXPECT_EQ(alphaAt(image, 200, 200), 255);
    EXPECT_EQ(alphaAt(image, 200, 190), 0);
    EXPECT_EQ(alphaAt(image, 30, 200), 0);
}

TEST(VideoAnnotationRenderer, TextDrawsFromItsTopLeftCorner)
{
    VideoAnnotation text = makeAnnotation(VideoAnnotation::Kind::text, {{0.5, 0.5}});
    text.text = QStringLiteral("HHHH");
    const QImage image = drawn({text}, {400, 400});
    EXPECT_GT(drawnPixels(image), 0);
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 400; ++x)
            if (qAlpha(image.pixel(x, y)) > 0) {
                ASSERT_GE(x, 199);
                ASSERT_GE(y, 199);
            }
}

TEST(VideoAnnotationRenderer, NormalizedBBoxMeasuresTextWithTheDrawingFont)
{
    VideoAnnotation text = makeAnnotation(VideoAnnotation::Kind::text, {{0.2, 0.3}});
    text.text = QStringLiteral("Hello");
    const QSizeF measured =
        QFontMetricsF(VideoAnnotationRenderer::font(StrokeThickness::medium, 1080)).size(Qt::TextSingleLine, text.text);
    const QRectF box = VideoAnnotationRenderer::normalizedBBox(text, {1920, 1080});
    EXPECT_EQ(box.topLeft(), QPointF(0.2, 0.3));
    EXPECT_DOUBLE_EQ(box.width(), measured.width() / 1920);
    EXPECT_DOUBLE_EQ(box.height(), measured.height() / 1080);

    // Empty text measures one space; a side below 0.03 is raised to it.
    text.text.clear();
    const QSizeF oneSpace =
        QFontMetricsF(VideoAnnotationRenderer::font(StrokeThickness::medium, 1000)).size(Qt::TextSingleLine, QStringLiteral(" "));
    const QRectF space = VideoAnnotationRenderer::normalizedBBox(text, {4000, 1000});
    EXPECT_LT(oneSpace.width() / 4000, 0.03);
    EXPECT_DOUBLE_EQ(space.width(), 0.03);
    EXPECT_DOUBLE_EQ(space.height(), oneSpace.height() / 1000);

    // At 1 × 1 and below the measure is not divided.
    text.text = QStringLiteral("Hello");
    const QSizeF small =
        QFontMetricsF(VideoAnnotationRenderer::font(StrokeThickness::medium, 1)).size(Qt::TextSingleLine, text.text);
    const QRectF unscaled = VideoAnnotationRenderer::normalizedBBox(text, {1, 1});
    EXPECT_DOUBLE_EQ(unscaled.width(), small.width());
    EXPECT_DOUBLE_EQ(unscaled.height(), small.height());

    const VideoAnnotation pen = makeAnnotation(VideoAnnotation::Kind::pen, {{0.1, 0.9}, {0.4, 0.2}, {0.3, 0.5}});
    EXPECT_EQ(VideoAnnotationRenderer::normalizedBBox(pen, {1920, 1080}), pen.bbox());
}

TEST(VideoAnnotationRenderer, OverlayIsTheCanvasScaledToThePixelSize)
{
    EXPECT_FALSE(VideoAnnotationRenderer::overlayImage({}, {0.5, 100}).has_value());
    EXPECT_FALSE(VideoAnnotationRenderer::overlayImage({}, {100, 0}).has_value());

    const auto empty = VideoAnnotationRenderer::overlayImage({}, {99.5, 40.4});
    ASSERT_TRUE(empty.has_value());
    EXPECT_EQ(empty->size(), QSize(100, 40));
    EXPECT_EQ(empty->format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(drawnPixels(*empty), 0);

    const VideoAnnotation rectangle =
        makeAnnotation(VideoAnnotation::Kind::rectangle, {{0.25, 0.25}, {0.75, 0.75}}, StrokeThickness::thick);
    const auto overlay = VideoAnnotationRenderer::overlayImage({rectangle}, {1920, 1080});
    ASSERT_TRUE(overlay.has_value());
    ASSERT_EQ(overlay->size(), QSize(1920, 1080));
    // The canvas at 480 × 270 scaled up four times lands on the same edges: x 480, y 270.
    const QImage canvas = drawn({rectangle}, {480, 270});
    EXPECT_EQ(alphaAt(canvas, 120, 135), 255);
    EXPECT_EQ(alphaAt(*overlay, 480, 540), 255);
    EXPECT_EQ(alphaAt(*overlay, 960, 270), 255);
    EXPECT_EQ(alphaAt(*overlay, 960, 540), 0);
    EXPECT_EQ(alphaAt(*overlay, 480 - 12, 540), 0); // 17.28 px wide: 8.64 each side
}

TEST(VideoAnnotationRenderer, MosaicCellsFollowTheFrameWidth)
{
    EXPECT_DOUBLE_EQ(Pixellation::cellSize(1920), 40);
    EXPECT_DOUBLE_EQ(Pixellation::cellSize(320), 10);
}

TEST(VideoAnnotationRenderer, MosaicAreaIsClippedAndWidenedToWholePixels)
{
    const QSize frame(320, 200);
    struct Row {
        const char *what;
        std::vector<QPointF> points;
        QRect area;
    };
    const std::vector<Row> rows{
        {"inside", {{0.1, 0.1}, {0.5, 0.5}}, QRect(32, 20, 128, 80)},
        {"fractional edges widen", {{0.101, 0.101}, {0.499, 0.499}}, QRect(32, 20, 128, 80)},
        {"reaching past the frame", {{0.9, 0.9}, {1.5, 1.5}}, QRect(288, 180, 32, 20)},
        {"wholly outside", {{1.2, 1.2}, {1.5, 1.5}}, QRect()},
        {"one pixel wide after clipping", {{0.999, 0.1}, {1.4, 0.5}}, QRect()},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(VideoAnnotationRenderer::mosaicArea(makeAnnotation(VideoAnnotation::Kind::mosaic, row.points), frame),
                  row.area);
    }
}

TEST(VideoAnnotationRenderer, PixelateChangesOnlyTheAreaOnTheFrameGrid)
{
    const QImage frame = stripes({320, 200});
    const VideoAnnotation mosaic = makeAnnotation(VideoAnnotation::Kind::mosaic, {{0.1, 0.1}, {0.5, 0.5}});
    const QImage result = VideoAnnotationRenderer::pixelate(mosaic, frame);
    const QImage cells = Pixellation::pixellate(frame);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            const bool inside = QRect(32, 20, 128, 80).contains(x, y);
            ASSERT_EQ(result.pixel(x, y), inside ? cells.pixel(x, y) : frame.pixel(x, y)) << x << "," << y;
        }
    const VideoAnnotation outside = makeAnnotation(VideoAnnotation::Kind::mosaic, {{1.2, 1.2}, {1.5, 1.5}});
    EXPECT_EQ(VideoAnnotationRenderer::pixelate(outside, frame), frame);
}
