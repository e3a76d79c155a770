#include "DAVev/Screenshot/Pixellation.h"
#include "DAVev/Screenshot/VideoEditor/FrameComposition.h"
#include "DAVev/Screenshot/VideoEditor/VideoAnnotationRenderer.h"
#include "tests/Screenshot/VideoEditor/PlanarFrames.h"

#include <gtest/gtest.h>

using namespace tavrix;
using tavrix::test::channelDistance;
using tavrix::test::PlanarFrame;

namespace {

// Colour constant on each 2 × 2 block, different from block to block.
QImage blocks(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            const int bx = x / 2, by = y / 2;
            image.setPixel(x, y, qRgb((bx * 37 + by * 11) % 200 + 30, (bx * 5 + by * 23) % 180 + 40, (bx * by) % 160 + 50));
        }
    return image;
}

VideoAnnotation annotation(VideoAnnotation::Kind kind, std::vector<QPointF> points)
{
    VideoAnnotation made;
    made.kind = kind;
    made.points = std::move(points);
    made.thickness = StrokeThickness::thick;
    made.color = RGBAColor{0.94, 0.27, 0.23, 1};
    return made;
}

// The positions of every sample of the three planes that differ.
std::vector<std::pair<int, size_t>> changedSamples(const PlanarFrame &a, const PlanarFrame &b)
{
    std::vector<std::pair<int, size_t>> out;
    for (size_t i = 0; i < a.y.size(); ++i)
        if (a.y[i] != b.y[i])
            out.emplace_back(0, i);
    for (size_t i = 0; i < a.u.size(); ++i) {
        if (a.u[i] != b.u[i])
            out.emplace_back(1, i);
        if (a.v[i] != b.v[i])
            out.emplace_back(2, i);
    }
    return out;
}

bool inside(const QRect &area, int plane, size_t index, int width)
{
    if (plane == 0)
        return area.contains(int(index % size_t(width)), int(index / size_t(width)));
    const int chromaWidth = (width + 1) / 2;
    const int x = int(index % size_t(chromaWidth)) * 2, y = int(index / size_t(chromaWidth)) * 2;
    return area.contains(x, y) && area.contains(x + 1, y + 1);
}

} // namespace

TEST(FrameComposition, UnknownFrameSizeBuildsNothing)
{
    EXPECT_FALSE(FrameComposition::create(std::nullopt, {}, {0, 0}).has_value());
    EXPECT_FALSE(FrameComposition::create(std::nullopt, {}, {320, 0}).has_value());
}

TEST(FrameComposition, MosaicsMatchTheStillsCellsAndTouchNothingElse)
{
    const QSize size(320, 200);
    const QImage source = blocks(size);
    const VideoAnnotation mosaic = annotation(VideoAnnotation::Kind::mosaic, {{0.1, 0.1}, {0.5, 0.5}});
    const auto composition = FrameComposition::create(std::nullopt, {mosaic}, size);
    ASSERT_TRUE(composition.has_value());
    EXPECT_EQ(composition->tileCount(), 0u);

    const PlanarFrame before = PlanarFrame::fromImage(source);
    PlanarFrame after = before;
    auto picture = after.picture();
    composition->apply(picture);

    const QRect area(32, 20, 128, 80);
    const auto changed = changedSamples(before, after);
    EXPECT_FALSE(changed.empty());
    for (const auto &[plane, index] : changed)
        ASSERT_TRUE(inside(area, plane, index, size.width())) << "plane " << plane << " sample " << index;

    const QImage still = VideoAnnotationRenderer::pixelate(mosaic, source);
    int worst = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            worst = std::max(worst, channelDistance(after.rgbAt(x, y), still.pixel(x, y)));
    EXPECT_LE(worst, 2);
}

TEST(FrameComposition, TwoMosaicsApplyInListOrder)
{
    const QSize size(320, 200);
    const QImage source = blocks(size);
    // The second area straddles the first: its cells average what the first one left.
    const VideoAnnotation first = annotation(VideoAnnotation::Kind::mosaic, {{0.0, 0.0}, {0.5, 0.5}});
    const VideoAnnotation second = annotation(VideoAnnotation::Kind::mosaic, {{0.25, 0.25}, {0.8, 0.9}});
    const auto composition = FrameComposition::create(std::nullopt, {first, second}, size);
    ASSERT_TRUE(composition.has_value());
    PlanarFrame frame = PlanarFrame::fromImage(source);
    auto picture = frame.picture();
    composition->apply(picture);

    const QImage still =
        VideoAnnotationRenderer::pixelate(second, VideoAnnotationRenderer::pixelate(first, source));
    int worst = 0;
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            worst = std::max(worst, channelDistance(frame.rgbAt(x, y), still.pixel(x, y)));
    EXPECT_LE(worst, 3);
}

TEST(FrameComposition, OverlayIsBlendedOnlyWhereItDrawsAndCroppedToTheFrame)
{
    const QSize size(320, 200);
    const QImage source = blocks(size);
    const VideoAnnotation box = annotation(VideoAnnotation::Kind::rectangle, {{0.25, 0.25}, {0.75, 0.75}});
    // An overlay a little larger than the frame (the frame is the even size) is cropped.
    const auto overlay = VideoAnnotationRenderer::overlayImage({box}, QSizeF(size) + QSizeF(3, 3));
    ASSERT_TRUE(overlay.has_value());
    const auto composition = FrameComposition::create(overlay, {}, size);
    ASSERT_TRUE(composition.has_value());
    EXPECT_GT(composition->tileCount(), 0u);
    EXPECT_LT(composition->tileCount(), size_t((336 / 16) * (208 / 16))); // empty tiles are not kept

    const PlanarFrame before = PlanarFrame::fromImage(source);
    PlanarFrame after = before;
    auto picture = after.picture();
    composition->apply(picture);

    // Where the overlay is opaque the frame shows its colour; where it is clear, the frame.
    const QRgb red = overlay->pixel(80, 100);
    ASSERT_EQ(qAlpha(red), 255);
    EXPECT_LE(channelDistance(after.rgbAt(80, 100), red), 3);
    EXPECT_EQ(after.rgbAt(160, 100), before.rgbAt(160, 100));
    for (const auto &[plane, index] : changedSamples(before, after)) {
        const int width = plane == 0 ? size.width() : size.width() / 2;
        const int scale = plane == 0 ? 1 : 2;
        const int x = int(index % size_t(width)) * scale, y = int(index / size_t(width)) * scale;
        bool drawn = false;
        for (int dy = 0; dy < scale; ++dy)
            for (int dx = 0; dx < scale; ++dx)
                drawn = drawn || qAlpha(overlay->pixel(x + dx, y + dy)) > 0;
        ASSERT_TRUE(drawn) << "plane " << plane << " at " << x << "," << y;
    }
}
