#include "DAVev/Screenshot/CaptureSpace.h"
#include "DAVev/Screenshot/Recording/CameraBubble.h"
#include "DAVev/Screenshot/Recording/CameraBubbleView.h"
#include "Platform/Camera/FFmpegCameraSource.h"
#include "Platform/Desktop/OverrideRedirectWindow.h"
#include "tests/Support/FakeCameraSource.h"
#include "tests/Support/FakeScreens.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ManualScheduler.h"
#include "tests/Support/SchedulerWait.h"
#include "tests/Support/Snapshot.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWindow>

#include <gtest/gtest.h>

using namespace tavrix;
using platform::OverrideRedirectWindow;

namespace {

const platform::Screens::Screen bubbleScreen{QRect(0, 0, 1440, 900), QRect(0, 0, 1440, 870), QStringLiteral("main"), 1};
// Global y-up: the bubble goes 160 x 120 at (maxX − 176, maxY − 136).
const QRectF bubbleRegion(300, 200, 400, 300);
const QRectF bubbleDefault(524, 364, 160, 120);

class CameraBubbleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        screens.all = {bubbleScreen};
        screens.main = bubbleScreen;
    }

    OverrideRedirectWindow &window() { return *bubble.window(); }
    CameraBubbleView &view() { return *bubble.view(); }
    QImage picture(const QString &name) { return test::Snapshot::of(view(), name); }

    // A press at `local` (y-up bubble points) with the pointer there, then the pointer moved by
    // `by` (y-up) and the button let go.
    void dragFrom(const QPointF &local, const QPoint &by)
    {
        const QPointF widget = CaptureSpace::widgetFromCanvas(local, view().height());
        const QPoint global = window().geometry().topLeft() + widget.toPoint();
        screens.pointerAt = global;
        send(QEvent::MouseButtonPress, widget, Qt::LeftButton, Qt::LeftButton);
        screens.pointerAt = global + QPoint(by.x(), -by.y());
        send(QEvent::MouseMove, widget, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, widget, Qt::LeftButton, Qt::NoButton);
    }
    void send(QEvent::Type type, const QPointF &at, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, at, QPointF(screens.pointerAt), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(&view(), &event);
    }

    test::ManualScheduler scheduler;
    test::FakeScreens screens;
    test::FakeCameraSource camera{scheduler};
    test::LogCapture log;
    CameraBubble bubble{{screens, camera}};
};

} // namespace

TEST_F(CameraBubbleTest, ShowPutsAnUnfocusedBubbleInTheRegionsCornerAndOpensTheCameraAtItsSize)
{
    bubble.show(bubbleRegion);
    ASSERT_NE(bubble.window(), nullptr);
    EXPECT_TRUE(window().isVisible());
    EXPECT_EQ(window().level(), OverrideRedirectWindow::bubbleLevel);
    EXPECT_TRUE(window().windowFlags() & Qt::WindowDoesNotAcceptFocus);
    EXPECT_TRUE(window().testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(bubble.frame(), bubbleDefault);
    EXPECT_EQ(window().geometry(), CaptureSpace(bubbleScreen.frame).qtFromGlobal(bubbleDefault).toRect());
    // Cut to its rounded outline: the corner pixel is out, the edge's middle in.
    EXPECT_FALSE(window().mask().contains(QPoint(0, 0)));
    EXPECT_TRUE(window().mask().contains(QPoint(0, 60)));
    EXPECT_EQ(camera.opens, 1);
    EXPECT_EQ(camera.lastMode, QSize(1280, 720)) << "a 1440 x 900 screen is wider than 1.5";
    EXPECT_EQ(camera.frameSize, QSize(160, 120));
}

TEST_F(CameraBubbleTest, TheBubbleIsBlackWithItsBorderUntilAFrameFillsIt)
{
    bubble.show(bubbleRegion);
    const QImage waiting = picture("camera-bubble-waiting");
    EXPECT_EQ(waiting.pixelColor(80, 60), QColor(Qt::black));
    EXPECT_GT(waiting.pixelColor(0, 60).lightness(), 200) << "no light border";
    EXPECT_EQ(waiting.pixelColor(0, 0).alpha(), 0) << "the corner is not round";
    EXPECT_GT(waiting.pixelColor(view().width() - 15, view().height() - 15).lightness(), 200) << "no grip";

    scheduler.advance(0.1);
    const QImage live = picture("camera-bubble-live");
    EXPECT_EQ(live.pixelColor(80, 60), camera.colour);
    EXPECT_EQ(live.pixelColor(8, 8), camera.colour) << "the frame does not fill the bubble";
    EXPECT_GT(live.pixelColor(0, 60).lightness(), 200) << "the border went under the picture";
}

TEST_F(CameraBubbleTest, ShowWhileShownKeepsPlaceAndSizeButHoldsItInTheNewRegion)
{
    bubble.show(bubbleRegion);
    const QRectF smaller(300, 200, 300, 300);
    bubble.show(smaller);
    EXPECT_EQ(bubble.frame(), bubbleDefault);
    EXPECT_EQ(camera.opens, 1);
    dragFrom(QPointF(80, 60), QPoint(5, 0));
    EXPECT_EQ(bubble.frame(), QRectF(440, 364, 160, 120)) << "not held at the new region's right edge";
}

TEST_F(CameraBubbleTest, HideClosesTheCameraAndTheNextShowStartsAgainAtTheDefault)
{
    bubble.show(bubbleRegion);
    dragFrom(QPointF(80, 60), QPoint(-100, -50));
    EXPECT_EQ(bubble.frame(), bubbleDefault.translated(-100, -50));
    bubble.hide();
    EXPECT_EQ(bubble.window(), nullptr);
    EXPECT_EQ(camera.closes, 1);
    EXPECT_FALSE(camera.isOpen());
    bubble.show(bubbleRegion);
    EXPECT_EQ(bubble.frame(), bubbleDefault);
    EXPECT_EQ(camera.opens, 2);
    EXPECT_TRUE(view().isInteractive());
}

TEST_F(CameraBubbleTest, DraggingMovesItUpToTheRegionsEdges)
{
    bubble.show(bubbleRegion);
    dragFrom(QPointF(80, 60), QPoint(-1000, -1000));
    EXPECT_EQ(bubble.frame(), QRectF(300, 200, 160, 120));
    dragFrom(QPointF(80, 60), QPoint(30, 40));
    EXPECT_EQ(bubble.frame(), QRectF(330, 240, 160, 120)) << "measured from the pointer against the anchor";
    EXPECT_EQ(camera.frameSize, QSize(160, 120));
}

TEST_F(CameraBubbleTest, TheGripResizesWithTheTopLeftFixedDownToTheMinimum)
{
    bubble.show(bubbleRegion);
    dragFrom(QPointF(view().width() - 15, 15), QPoint(-200, 200));
    EXPECT_EQ(bubble.frame(), QRectF(524, 394, 120, 90));
    EXPECT_EQ(camera.frameSize, QSize(120, 90)) << "the camera still fills the old size";
    EXPECT_FALSE(window().mask().contains(QPoint(0, 0)));
    EXPECT_TRUE(window().mask().contains(QPoint(119, 45)));
    dragFrom(QPointF(view().width() - 15, 15), QPoint(500, -500));
    EXPECT_EQ(bubble.frame(), QRectF(524, 200, 176, 284)) << "not held by the region's right and bottom";
    dragFrom(QPointF(view().width() - 40, 15), QPoint(-10, 0));
    EXPECT_EQ(bubble.frame(), QRectF(514, 200, 176, 284)) << "a press beside the hit area moves";
}

TEST_F(CameraBubbleTest, LockLetsClicksThroughInPlaceAndTakesTheGripForTheRestOfTheShow)
{
    bubble.show(bubbleRegion);
    const QWindow *native = window().windowHandle();
    ASSERT_NE(native, nullptr);
    bubble.lock();
    EXPECT_TRUE(native->flags() & Qt::WindowTransparentForInput);
    EXPECT_EQ(window().windowHandle(), native) << "the window was made anew";
    EXPECT_TRUE(window().isVisible());
    EXPECT_EQ(picture("camera-bubble-locked").pixelColor(view().width() - 15, view().height() - 15), QColor(Qt::black))
        << "the grip stayed";
    dragFrom(QPointF(80, 60), QPoint(-50, -50));
    EXPECT_EQ(bubble.frame(), bubbleDefault) << "a locked bubble moved";
    bubble.show(bubbleRegion);
    EXPECT_FALSE(view().isInteractive()) << "a show unlocked it";
    bubble.hide();
    bubble.show(bubbleRegion);
    EXPECT_TRUE(view().isInteractive());
    EXPECT_FALSE(window().windowHandle() && (window().windowHandle()->flags() & Qt::WindowTransparentForInput));
}

TEST_F(CameraBubbleTest, ACameraThatFailsAtOpenLeavesTheBlackBubbleAndTheNextShowTriesAgain)
{
    camera.failingOpens = {QStringLiteral("/dev/video0: Device or resource busy")};
    bubble.show(bubbleRegion);
    scheduler.advance(0.5);
    EXPECT_TRUE(log.lines(Log::Level::error).contains("record: camera unavailable: /dev/video0: Device or resource busy"))
        << log.lines(Log::Level::error).join("\n").toStdString();
    const QImage failed = picture("camera-bubble-unavailable");
    EXPECT_EQ(failed.pixelColor(80, 60), QColor(Qt::black));
    EXPECT_GT(failed.pixelColor(0, 60).lightness(), 200) << "no border";
    EXPECT_TRUE(window().isVisible());

    bubble.hide();
    bubble.show(bubbleRegion);
    EXPECT_EQ(camera.opens, 2);
    scheduler.advance(0.1);
    EXPECT_EQ(picture("camera-bubble-second-show").pixelColor(80, 60), camera.colour);
}

TEST_F(CameraBubbleTest, AfterTheTakeNothingIsLeft)
{
    bubble.show(bubbleRegion);
    scheduler.advance(1);
    EXPECT_GE(camera.framesMade, 30);
    EXPECT_LE(scheduler.pendingCount(), 2u) << "frames queued up for the main thread";
    QPointer<OverrideRedirectWindow> shown = bubble.window();
    bubble.lock();
    bubble.hide();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(shown.isNull()) << "the bubble's window stayed";
    EXPECT_FALSE(camera.isOpen());
    scheduler.runPending();
    EXPECT_EQ(scheduler.pendingCount(), 0u);
    bubble.hide();
    EXPECT_EQ(camera.closes, 1) << "a second hide closed again";
}

TEST(CameraBubbleLive, FFmpegsTestPictureFillsTheBubble)
{
    test::ManualScheduler scheduler;
    test::FakeScreens screens;
    screens.all = {bubbleScreen};
    screens.main = bubbleScreen;
    platform::FFmpegCameraSource camera(scheduler, platform::FFmpegCameraSource::lavfi("testsrc2=size=640x480:rate=30,realtime"));
    CameraBubble bubble({screens, camera});
    bubble.show(bubbleRegion);
    ASSERT_TRUE(test::waitRunning(scheduler, [&] { return !bubble.view()->frame().isNull(); }));
    EXPECT_EQ(bubble.view()->frame().size(), QSize(160, 120));
    const QImage live = test::Snapshot::of(*bubble.view(), QStringLiteral("camera-bubble-lavfi"));
    EXPECT_NE(live.pixelColor(80, 60), QColor(Qt::black));
    EXPECT_GT(live.pixelColor(0, 60).lightness(), 200) << "the border went under the picture";
    bool closed = false;
    bubble.hide();
    camera.stop([&] { closed = true; });
    EXPECT_TRUE(test::waitRunning(scheduler, [&] { return closed; }));
}
