#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Screenshot/VideoEditor/TrimBar.h"
#include "DAVev/Screenshot/VideoEditor/VideoEditing.h"

#include <QPainter>
#include "tests/Screenshot/VideoEditor/PaintedOnBlack.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace tavrix;

namespace {

constexpr int barWidth = 400;

class TrimBarTest : public testing::Test {
protected:
    TrimBarTest()
    {
        state.startFrac = 0.2;
        state.endFrac = 0.8;
        bar.resize(barWidth, TrimBar::barHeight);
        bar.onScrub = [this](double fraction) {
            scrubs.push_back(fraction);
            EXPECT_TRUE(fraction == state.startFrac || fraction == state.endFrac) << "written before the scrub";
        };
    }

    // A press at `from` (x in the bar), moves through `path`, then the release.
    void drag(double from, std::vector<double> path)
    {
        QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(int(from), 30));
        for (const double x : path)
            QTest::mouseMove(&bar, QPoint(int(x), 30));
        QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(int(path.empty() ? from : path.back()), 30));
    }

    QImage picture() { return test::paintedOnBlack(bar); }

    VideoEditorState state;
    double gap = 0.05;
    TrimBar bar{state, [this] { return gap; }};
    std::vector<double> scrubs;
};

bool nearColour(QRgb pixel, QColor colour, int tolerance = 6)
{
    return std::abs(qRed(pixel) - colour.red()) <= tolerance && std::abs(qGreen(pixel) - colour.green()) <= tolerance &&
           std::abs(qBlue(pixel) - colour.blue()) <= tolerance;
}

} // namespace

TEST_F(TrimBarTest, HandlesStopAtTheGapAndAtTheEdges)
{
    struct Case {
        const char *name;
        bool startHandle;
        double shift;
        double start;
        double end;
    };
    const std::vector<Case> cases{
        {"start far right", true, 1000, 0.75, 0.8},
        {"end far left", false, -1000, 0.2, 0.25},
        {"start past the left edge", true, -1000, 0, 0.8},
        {"end past the right edge", false, 1000, 0.2, 1},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        state.startFrac = 0.2;
        state.endFrac = 0.8;
        const double from = barWidth * (row.startHandle ? 0.2 : 0.8);
        drag(from, {from + row.shift / 2, from + row.shift});
        EXPECT_DOUBLE_EQ(state.startFrac, row.start);
        EXPECT_DOUBLE_EQ(state.endFrac, row.end);
    }
}

TEST_F(TrimBarTest, APressAloneScrubsToTheHandleAndChangesNothing)
{
    drag(barWidth * 0.8, {});
    EXPECT_EQ(scrubs, std::vector{0.8});
    EXPECT_DOUBLE_EQ(state.startFrac, 0.2);
    EXPECT_DOUBLE_EQ(state.endFrac, 0.8);
}

TEST_F(TrimBarTest, AHandlePushedAgainstItsLimitFollowsThePointerAgainOnceBackInside)
{
    drag(80, {480, 400, 180});
    EXPECT_EQ(scrubs.size(), 4u);
    EXPECT_DOUBLE_EQ(scrubs[1], 0.75);
    EXPECT_DOUBLE_EQ(scrubs[2], 0.75);
    EXPECT_DOUBLE_EQ(state.startFrac, 0.45);
}

TEST_F(TrimBarTest, HitAreasReachEightPointsBeyondTheHandle)
{
    // The start handle spans 72…88: 96 still takes it, 98 does not.
    drag(96, {196});
    EXPECT_DOUBLE_EQ(state.startFrac, 0.45);
    drag(98 + 100, {298 + 100});
    EXPECT_DOUBLE_EQ(state.startFrac, 0.45);
    EXPECT_DOUBLE_EQ(state.endFrac, 0.8);
}

TEST_F(TrimBarTest, WhereTheHandlesOverlapTheEndHandleTakesThePointer)
{
    state.startFrac = 0.5;
    state.endFrac = 0.5;
    gap = 0;
    drag(200, {240});
    EXPECT_DOUBLE_EQ(state.startFrac, 0.5);
    EXPECT_DOUBLE_EQ(state.endFrac, 0.6);
}

TEST_F(TrimBarTest, AClipShorterThanTheGapIsAlwaysKeptWhole)
{
    state.startFrac = 0;
    state.endFrac = 1;
    gap = VideoEditing::minGap(0.2);
    drag(0, {200, 390});
    drag(barWidth - 1, {200, 5});
    EXPECT_DOUBLE_EQ(state.startFrac, 0);
    EXPECT_DOUBLE_EQ(state.endFrac, 1);
    state.duration = 0.2;
    EXPECT_EQ(VideoEditing::currentRange(state), (ExportRange{0, 120}));
}

TEST_F(TrimBarTest, DimsTheCutPartsFramesTheKeptOneAndDrawsHandlesAndHead)
{
    state.startFrac = 0.25;
    state.endFrac = 0.75;
    state.playFrac = 0.5;
    const QImage image = picture();
    const QColor strip = PanelInk::white(0.08);
    const int flat = qRound(255 * strip.alphaF());
    EXPECT_TRUE(nearColour(image.pixel(150, 30), QColor(flat, flat, flat), 2)) << "the kept part is the flat strip";
    EXPECT_TRUE(nearColour(image.pixel(40, 30), QColor(qRound(flat * 0.45), qRound(flat * 0.45), qRound(flat * 0.45)), 2))
        << "the cut start is dimmed";
    EXPECT_TRUE(nearColour(image.pixel(360, 30), QColor(qRound(flat * 0.45), qRound(flat * 0.45), qRound(flat * 0.45)), 2));
    EXPECT_TRUE(nearColour(image.pixel(150, 0), PanelInk::accent())) << "the frame's top";
    EXPECT_TRUE(nearColour(image.pixel(150, 59), PanelInk::accent())) << "the frame's bottom";
    EXPECT_TRUE(nearColour(image.pixel(93, 8), PanelInk::accent())) << "the start handle";
    EXPECT_TRUE(nearColour(image.pixel(306, 8), PanelInk::accent())) << "the end handle";
    EXPECT_FALSE(nearColour(image.pixel(90, 8), PanelInk::accent())) << "16 wide";
    EXPECT_TRUE(nearColour(image.pixel(100, 30), QColor(233, 240, 255), 24)) << "the grip";
    EXPECT_TRUE(nearColour(image.pixel(100, 20), PanelInk::accent())) << "the grip is 18 high";
    EXPECT_TRUE(nearColour(image.pixel(201, 30), Qt::white)) << "the play head";
}

TEST_F(TrimBarTest, ThePlayHeadStaysInsideTheBar)
{
    state.startFrac = 0.25;
    state.endFrac = 0.75;
    state.playFrac = -0.3;
    EXPECT_TRUE(nearColour(picture().pixel(1, 30), Qt::white));
    state.playFrac = 1.4;
    EXPECT_TRUE(nearColour(picture().pixel(barWidth - 2, 30), Qt::white));
    EXPECT_TRUE(nearColour(picture().pixel(barWidth - 1, 30), Qt::white));
}

TEST_F(TrimBarTest, ThumbnailsFillEqualCellsCroppedToThem)
{
    state.startFrac = 0;
    state.endFrac = 1;
    state.playFrac = 0.5;
    // Wider than its cell: only its red middle shows.
    QImage wide(400, 60, QImage::Format_RGB32);
    wide.fill(Qt::green);
    QPainter(&wide).fillRect(100, 0, 200, 60, Qt::red);
    QImage blue(20, 20, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    state.thumbnails = {wide, blue};
    const QImage image = picture();
    for (const int x : {12, 100, 188})
        EXPECT_TRUE(nearColour(image.pixel(x, 30), Qt::red)) << x;
    for (const int x : {212, 300, 388})
        EXPECT_TRUE(nearColour(image.pixel(x, 30), Qt::blue)) << x;
}
