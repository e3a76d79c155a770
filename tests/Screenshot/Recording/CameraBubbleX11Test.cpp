#include "DAVev/Screenshot/CaptureSpace.h"
#include "DAVev/Screenshot/Recording/CameraBubble.h"
#include "Platform/Desktop/CompositorWatch.h"
#include "Platform/Desktop/Screens.h"
#include "tests/Screenshot/Recording/RegionBackdrop.h"
#include "tests/Support/FakeCameraSource.h"
#include "tests/Support/ManualScheduler.h"
#include "tests/Support/PaintedWindow.h"
#include "tests/Support/Patience.h"
#include "tests/Support/SchedulerWait.h"
#include "tests/Support/Snapshot.h"
#include "tests/Support/TestCompositor.h"
#include "tests/Support/XDisplay.h"

#include <gtest/gtest.h>

using namespace tavrix;

namespace {

const QRect bubbleArea(300, 250, 400, 300); // root pixels of the region
const QRect bubbleWindow(524, 266, 160, 120); // 16 in from the region's top-right corner
const QRgb bubbleBackdropColour = qRgb(200, 60, 60);

class CameraBubbleX11Test : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(display.waitForWindowManager(test::patienceMs));
        if (GetParam()) {
            ASSERT_TRUE(m_compositor.start()) << "xcompmgr did not take the display";
        }
        ASSERT_TRUE(waitFor([] { return platform::CompositorWatch::shared().isPresent() == GetParam(); }));
    }
    void TearDown() override
    {
        bubble.hide();
        if (GetParam())
            m_compositor.stop();
        waitFor([] { return !platform::CompositorWatch::shared().isPresent(); });
    }

    bool waitFor(const std::function<bool()> &done) { return test::waitRunning(scheduler, done); }
    QRgb rootPixel(const QPoint &at) { return test::PaintedWindow::rootPixels(display.get(), QRect(at, QSize(1, 1))).pixel(0, 0) | 0xff000000; }

    test::XDisplay display;
    test::ManualScheduler scheduler;
    test::FakeCameraSource camera{scheduler};
    CameraBubble bubble{{platform::Screens::system(), camera}};

private:
    test::TestCompositor m_compositor;
};

} // namespace

TEST_P(CameraBubbleX11Test, TheBubbleIsCutToItsCornersAndOnceLockedLetsClicksThroughWithoutAnotherMapping)
{
    QImage red(QSize(1440, 900), QImage::Format_RGB32);
    red.fill(bubbleBackdropColour);
    test::RegionBackdrop backdrop(QRect(0, 0, 1440, 900), red);
    backdrop.show();
    ASSERT_TRUE(waitFor([&] { return rootPixel(bubbleArea.center()) == bubbleBackdropColour; }));

    bubble.show(CaptureSpace(platform::Screens::system().screens().at(0).frame).globalFromQt(QRectF(bubbleArea)));
    const unsigned long window = bubble.window()->winId();
    ASSERT_TRUE(waitFor([&] { return display.isViewable(window); }));
    EXPECT_EQ(display.geometry(window), bubbleWindow);
    EXPECT_FALSE(display.shapeContains(window, QPoint(0, 0))) << "not cut to its rounded corner";
    EXPECT_TRUE(display.shapeContains(window, QPoint(80, 60)));
    scheduler.advance(0.1);
    const QPoint middle = bubbleWindow.center();
    const QPoint grip = bubbleWindow.topLeft() + QPoint(145, 105);
    ASSERT_TRUE(waitFor([&] { return rootPixel(middle) == camera.colour.rgb(); })) << "the frame never showed";
    EXPECT_GT(qRed(rootPixel(grip)), 200) << "no grip";
    EXPECT_EQ(rootPixel(bubbleWindow.topLeft()), bubbleBackdropColour) << "the corner is not the window under it";

    // Unlocked, the bubble takes its clicks: only the one beside it reaches the backdrop.
    display.clickAt(middle);
    display.clickAt(bubbleArea.topLeft() + QPoint(10, 10));
    ASSERT_TRUE(waitFor([&] { return backdrop.presses >= 1; }));
    EXPECT_EQ(backdrop.presses, 1) << "a click on the bubble went through";

    bubble.lock();
    display.clickAt(middle);
    EXPECT_TRUE(waitFor([&] { return backdrop.presses == 2; })) << "a locked bubble kept the click";
    EXPECT_TRUE(waitFor([&] { return rootPixel(grip) == camera.colour.rgb(); })) << "the grip stayed";
    EXPECT_EQ(bubble.window()->winId(), window);
    EXPECT_TRUE(display.isViewable(window));
    EXPECT_EQ(display.geometry(window), bubbleWindow) << "the clicks moved it";
    test::Snapshot::keep(test::PaintedWindow::rootPixels(display.get(), bubbleWindow.adjusted(-10, -10, 10, 10)),
                         GetParam() ? QStringLiteral("camera-bubble-composited") : QStringLiteral("camera-bubble-bare"));
}

INSTANTIATE_TEST_SUITE_P(Compositing, CameraBubbleX11Test, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) { return info.param ? "WithCompositor" : "Bare"; });
