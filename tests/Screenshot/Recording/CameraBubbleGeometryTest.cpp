#include "DAVev/Screenshot/Recording/CameraBubbleGeometry.h"

#include <gtest/gtest.h>

using tavrix::CameraBubbleGeometry;

namespace {

struct FrameCase {
    const char *name;
    QRectF region;
    QRectF frame;
};

} // namespace

TEST(CameraBubbleGeometry, TheDefaultBubbleSitsInTheRegionsTopRightCorner)
{
    const FrameCase cases[] = {
        {"400 x 300: side 160", QRectF(100, 50, 400, 300), QRectF(500 - 176, 350 - 136, 160, 120)},
        {"2000 x 1000: side 360", QRectF(0, 0, 2000, 1000), QRectF(2000 - 376, 1000 - 286, 360, 270)},
        {"100 x 80: the whole region", QRectF(30, 40, 100, 80), QRectF(30, 40, 100, 80)},
        {"low: shrunk in height, the inset still from the side", QRectF(0, 0, 600, 100), QRectF(600 - 196, 0, 180, 100)},
        {"empty: at the origin, empty", QRectF(), QRectF(0, 0, 0, 0)},
    };
    for (const FrameCase &c : cases)
        EXPECT_EQ(CameraBubbleGeometry::defaultFrame(c.region), c.frame) << c.name;
}

TEST(CameraBubbleGeometry, MovingStopsAtTheRegionsEdges)
{
    const QRectF region(100, 100, 400, 300);
    const QRectF start(300, 200, 160, 120);
    const FrameCase cases[] = {
        {"inside", QRectF(10, -20, 0, 0), QRectF(310, 180, 160, 120)},
        {"past the left and the bottom", QRectF(-500, -500, 0, 0), QRectF(100, 100, 160, 120)},
        {"past the right and the top", QRectF(500, 500, 0, 0), QRectF(340, 280, 160, 120)},
    };
    for (const FrameCase &c : cases)
        EXPECT_EQ(CameraBubbleGeometry::moved(start, c.region.topLeft(), region), c.frame) << c.name;
    EXPECT_EQ(CameraBubbleGeometry::moved(start, QPointF(-500, 900), QRectF()), QRectF(-200, 1100, 160, 120))
        << "no region holds nothing in";
}

TEST(CameraBubbleGeometry, ResizingKeepsTheTopLeftAndStopsAtTheMinimumUnlessTheRegionLeavesLess)
{
    const QRectF region(100, 100, 400, 300);
    const QRectF start(300, 200, 160, 120); // top edge at y 320
    const FrameCase cases[] = {
        {"grows right and down", QRectF(20, -30, 0, 0), QRectF(300, 170, 180, 150)},
        {"held at 120 x 90", QRectF(-400, 400, 0, 0), QRectF(300, 230, 120, 90)},
        {"held by the region's right and bottom", QRectF(900, -900, 0, 0), QRectF(300, 100, 200, 220)},
    };
    for (const FrameCase &c : cases)
        EXPECT_EQ(CameraBubbleGeometry::resized(start, c.region.topLeft(), region), c.frame) << c.name;
    const QRectF small(0, 0, 100, 80);
    EXPECT_EQ(CameraBubbleGeometry::resized(QRectF(0, 0, 100, 80), QPointF(-50, 50), small), small)
        << "the region wins over the minimum";
}

TEST(CameraBubbleGeometry, TheGripSitsFourInFromTheBottomRightInsideItsHitArea)
{
    EXPECT_EQ(CameraBubbleGeometry::grip(QSizeF(160, 120)), QRectF(134, 4, 22, 22));
    EXPECT_EQ(CameraBubbleGeometry::hitArea(QSizeF(160, 120)), QRectF(130, 0, 34, 34));
}
