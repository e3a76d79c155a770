#include "DAVev/Screenshot/CaptureBarLayout.h"
#include "DAVev/Screenshot/CaptureDisplayLayout.h"
#include "DAVev/Screenshot/CaptureSpace.h"

#include <gtest/gtest.h>

using namespace tavrix;
using platform::ScreenArea;
using Screen = platform::Screens::Screen;

TEST(CaptureDisplayLayout, FrameIndexTable)
{
    const std::vector<QRectF> sideBySide{{0, 0, 1440, 900}, {1440, 0, 1440, 900}};
    const std::vector<QRectF> stacked{{0, 900, 1440, 900}, {0, 0, 1440, 900}};
    // Unequal heights: the right screen is 600 high, so the strip above it is a dead zone.
    const std::vector<QRectF> unequal{{0, 0, 1440, 900}, {1440, 0, 1024, 600}};
    const struct {
        const char *name;
        QPointF point;
        std::vector<QRectF> frames;
        std::optional<std::size_t> expected;
    } cases[] = {
        {"shared vertical edge: the right screen", {1440, 450}, sideBySide, 1},
        {"just left of it", {1439.5, 450}, sideBySide, 0},
        {"shared horizontal edge: the lower screen", {700, 900}, stacked, 1},
        {"top edge of the primary", {700, 900}, {{0, 0, 1440, 900}}, 0},
        {"bottom edge of the primary, 1 point tolerance", {700, 0}, {{0, 0, 1440, 900}}, 0},
        {"dead zone within 1 point of the right screen", {1500, 600.8}, unequal, 1},
        {"deeper in the dead zone: none (the main screen then)", {1500, 700}, unequal, std::nullopt},
        {"outside the right outer edge by 1", {2880, 100}, sideBySide, 1},
        {"no screens", {0, 0}, {}, std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CaptureDisplayLayout::frameIndex(c.point, c.frames), c.expected) << c.name;
}

TEST(CaptureSpace, StillSizeIsTheFrameTimesTheRatioTruncated)
{
    const struct {
        QSize frame;
        double ratio;
        QSize pixels;
    } cases[] = {
        {{1512, 982}, 2, {3024, 1964}},
        {{1152, 720}, 1.25, {1440, 900}},
        {{1440, 900}, 1, {1440, 900}},
        {{1001, 333}, 1.5, {1501, 499}},
    };
    for (const auto &c : cases) {
        const Screen screen{QRect(QPoint(0, 0), c.frame), {}, QStringLiteral("HDMI-1"), c.ratio};
        EXPECT_EQ(CaptureSpace::rootPixels(screen, {}).size(), c.pixels) << c.ratio;
    }
}

TEST(CaptureSpace, RootPixelsComeFromTheMonitorOfTheSameNameElseTheFrameOrigin)
{
    const std::vector<ScreenArea> monitors{{QRect(0, 0, 720, 900), {}, QStringLiteral("left")},
                                           {QRect(720, 0, 720, 900), {}, QStringLiteral("right")}};
    const Screen right{QRect(360, 0, 360, 450), {}, QStringLiteral("right"), 2};
    EXPECT_EQ(CaptureSpace::rootPixels(right, monitors), QRect(720, 0, 720, 900));
    // No monitor of that name: Qt's native origin stays, the size is scaled.
    const Screen unknown{QRect(720, 0, 360, 450), {}, QStringLiteral("DP-9"), 2};
    EXPECT_EQ(CaptureSpace::rootPixels(unknown, monitors), QRect(720, 0, 720, 900));
}

TEST(CaptureSpace, WindowFramesFromRootPixelsToLocalPoints)
{
    const struct {
        const char *name;
        QRect screenPixels;
        double ratio;
        QRect root;
        QRectF local;
    } cases[] = {
        {"primary 1440 x 900", {0, 0, 1440, 900}, 1, {100, 50, 400, 300}, {100, 550, 400, 300}},
        {"right half of a split screen", {720, 0, 720, 900}, 1, {800, 0, 200, 100}, {80, 800, 200, 100}},
        {"ratio 2", {0, 0, 1440, 900}, 2, {100, 50, 400, 300}, {50, 275, 200, 150}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CaptureSpace::localFromRoot(c.root, c.screenPixels, c.ratio), c.local) << c.name;
}

TEST(CaptureSpace, QtGlobalFlipsAboutThePrimaryBottom)
{
    // A second screen stacked above the primary has negative Qt y.
    const CaptureSpace space(QRect(0, 0, 1440, 900));
    EXPECT_EQ(space.globalFromQt(QPointF(100, 0)), QPointF(100, 900));
    EXPECT_EQ(space.globalFromQt(QRectF(0, -900, 1440, 900)), QRectF(0, 900, 1440, 900));
    EXPECT_EQ(space.qtFromGlobal(QRectF(400, 300, 600, 400)), QRectF(400, 200, 600, 400));
    EXPECT_EQ(space.globalFromCanvas(QRectF(10, 20, 30, 40), QRect(1440, 300, 1024, 600)), QRectF(1450, 20, 30, 40));
}

TEST(CaptureSpace, CanvasAndStillPixels)
{
    const QSizeF canvas(720, 450);
    const QSizeF pixels(1440, 900);
    EXPECT_EQ(CaptureSpace::widgetFromCanvas(QPointF(10, 440), 450), QPointF(10, 10));
    EXPECT_EQ(CaptureSpace::canvasFromWidget(QPointF(10, 10), 450), QPointF(10, 440));
    EXPECT_EQ(CaptureSpace::widgetFromCanvas(QRectF(0, 400, 100, 50), 450), QRectF(0, 0, 100, 50));
    EXPECT_EQ(CaptureSpace::stillPixel(QPointF(406, 280), canvas, pixels), QPoint(812, 340));
    EXPECT_EQ(CaptureSpace::stillPixel(QPointF(0.25, 450), canvas, pixels), QPoint(1, 0)); // 0.5 rounds away
    EXPECT_EQ(CaptureSpace::stillSource(QRectF(10, 400, 31, 31), canvas, pixels), QRectF(20, 38, 62, 62));
    EXPECT_EQ(CaptureSpace::canvasTransform(450).map(QPointF(5, 450)), QPointF(5, 0));
}

TEST(CaptureBarLayout, OriginTable)
{
    const QSizeF bar(300, 44);
    const QRectF visible(0, 25, 1440, 875);
    const struct {
        const char *name;
        QRectF region;
        QRectF visible;
        QPointF origin;
    } cases[] = {
        {"the worked example", {400, 300, 600, 400}, visible, {550, 242}},
        {"bottom 40 above the visible bottom: above", {400, 65, 600, 400}, visible, {550, 479}},
        {"filling the visible frame", {0, 25, 1440, 875}, visible, {570, 37}},
        {"at the left edge", {0, 300, 100, 100}, visible, {8, 242}},
        {"at the right edge", {1400, 300, 40, 100}, visible, {1132, 242}},
        {"visible frame narrower than w + 16: the right margin wins", {0, 300, 100, 100}, {0, 25, 310, 875}, {2, 242}},
        {"x = 550.5 rounds away from zero", {400.5, 300, 600, 400}, visible, {551, 242}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CaptureBarLayout::origin(bar, c.region, c.visible), c.origin) << c.name;
}
