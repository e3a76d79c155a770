#include "DAVev/Screenshot/ScreenCapture.h"
#include "DAVev/Screenshot/WindowEnumerator.h"
#include "tests/Support/FakeScreenGrabber.h"
#include "tests/Support/FakeScreens.h"
#include "tests/Support/FakeWindowSystem.h"
#include "tests/Support/ManualScheduler.h"

#include <gtest/gtest.h>

using namespace tavrix;
using platform::ClientWindow;
using platform::ScreenGrabError;
using Screen = platform::Screens::Screen;

namespace {

QCoro::Task<> keep(QCoro::Task<ScreenCapture::Result> task, std::optional<ScreenCapture::Result> &out)
{
    out = co_await std::move(task);
}

class ScreenCaptureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Two monitors side by side; the right one at ratio 2 shows 720 x 450 points.
        left = {QRect(0, 0, 1440, 900), QRect(0, 25, 1440, 875), QStringLiteral("left"), 1};
        right = {QRect(1440, 0, 720, 450), QRect(1440, 0, 720, 450), QStringLiteral("right"), 2};
        screens.all = {left, right};
        screens.main = left;
        windows.screenList = {{QRect(0, 0, 1440, 900), {}, QStringLiteral("left")},
                              {QRect(1440, 0, 1440, 900), {}, QStringLiteral("right")}};
    }

    std::optional<ScreenCapture::Result> capture()
    {
        std::optional<ScreenCapture::Result> result;
        keep(ScreenCapture::captureActiveDisplay({screens, windows, grabber}), result);
        scheduler.runPending();
        return result;
    }

    test::ManualScheduler scheduler;
    test::FakeScreens screens;
    test::FakeWindowSystem windows;
    test::FakeScreenGrabber grabber{scheduler};
    Screen left;
    Screen right;
};

} // namespace

TEST_F(ScreenCaptureTest, FreezesTheMonitorUnderThePointerAtItsOwnPixels)
{
    screens.pointerAt = QPoint(1800, 100);
    grabber.answer = QImage(1440, 900, QImage::Format_RGB32);
    const auto result = capture();
    ASSERT_TRUE(result);
    const auto *still = std::get_if<ScreenCapture::Capture>(&*result);
    ASSERT_TRUE(still);
    EXPECT_EQ(grabber.requests, QList<QRect>{QRect(1440, 0, 1440, 900)});
    EXPECT_EQ(still->screen.name, QStringLiteral("right"));
    EXPECT_EQ(still->image.devicePixelRatio(), 2);
    EXPECT_EQ(still->image.deviceIndependentSize(), QSizeF(720, 450));
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST_F(ScreenCaptureTest, AScreenWithoutAMonitorOfItsNameIsStillCapturedFromItsOwnRectangle)
{
    right.name = QStringLiteral("DP-7");
    screens.all = {left, right};
    screens.pointerAt = QPoint(1800, 100);
    grabber.answer = QImage(1440, 900, QImage::Format_RGB32);
    const auto result = capture();
    ASSERT_TRUE(result && std::holds_alternative<ScreenCapture::Capture>(*result));
    // Not the first monitor: the frame's native origin with its size times the ratio.
    EXPECT_EQ(grabber.requests, QList<QRect>{QRect(1440, 0, 1440, 900)});
    EXPECT_EQ(std::get<ScreenCapture::Capture>(*result).screen.name, QStringLiteral("DP-7"));
}

TEST_F(ScreenCaptureTest, ScreenChoiceFallsBackToTheMainScreenAndFailsWithoutScreens)
{
    screens.pointerAt = QPoint(1800, 700); // below the short right screen, far from every frame
    EXPECT_EQ(ScreenCapture::screenUnderPointer(screens)->name, QStringLiteral("left"));
    screens.pointerAt = QPoint(1439, 899);
    EXPECT_EQ(ScreenCapture::screenUnderPointer(screens)->name, QStringLiteral("left"));

    screens.all.clear();
    screens.main.reset();
    const auto result = capture();
    ASSERT_TRUE(result);
    EXPECT_EQ(std::get<ScreenCaptureError>(*result), ScreenCaptureError::noDisplay);
    EXPECT_TRUE(grabber.requests.isEmpty());
}

TEST_F(ScreenCaptureTest, AGrabberErrorIsPassedOnUnchanged)
{
    grabber.answer = ScreenGrabError{QStringLiteral("BadMatch (X error 8) on ShmGetImage")};
    const auto result = capture();
    ASSERT_TRUE(result);
    EXPECT_EQ(std::get<ScreenGrabError>(*result).message, QStringLiteral("BadMatch (X error 8) on ShmGetImage"));
    EXPECT_EQ(ScreenCapture::describe(*result), QStringLiteral("BadMatch (X error 8) on ShmGetImage"));
    EXPECT_EQ(grabber.requests.size(), 1);
}

TEST(WindowEnumerator, KeepsTheOrdinaryWindowsOfOthersFrontMostFirst)
{
    constexpr qint64 ours = 4242;
    const QString normal = QStringLiteral("_NET_WM_WINDOW_TYPE_NORMAL");
    const QRect inside(100, 50, 400, 300);
    const std::vector<ClientWindow> clients{
        {1, 10, inside, QStringLiteral("_NET_WM_WINDOW_TYPE_DOCK"), {}, ClientWindow::Desktop::all},
        {2, 11, inside, normal, {QStringLiteral("_NET_WM_STATE_ABOVE")}, ClientWindow::Desktop::current},
        {3, 12, inside, normal, {QStringLiteral("_NET_WM_STATE_HIDDEN")}, ClientWindow::Desktop::current},
        {4, 13, inside, normal, {}, ClientWindow::Desktop::other},
        {5, 14, QRect(10, 10, 1, 300), normal, {}, ClientWindow::Desktop::current},
        {6, ours, inside, normal, {}, ClientWindow::Desktop::current},
        {7, std::nullopt, inside, QString(), {}, ClientWindow::Desktop::current},
        {8, 15, QRect(1400, 860, 200, 100), QStringLiteral("_NET_WM_WINDOW_TYPE_DIALOG"),
         {QStringLiteral("_NET_WM_STATE_MAXIMIZED_VERT")}, ClientWindow::Desktop::all},
        {9, 16, QRect(1440, 0, 200, 100), normal, {}, ClientWindow::Desktop::current}, // only touches the edge
        {10, 17, inside, normal, {}, ClientWindow::Desktop::current},
        {11, 18, inside, normal, {}, ClientWindow::Desktop::current}, // one of our top-levels
    };
    const Screen screen{QRect(0, 0, 1440, 900), {}, QStringLiteral("screen"), 1};
    test::FakeWindowSystem system;
    system.clients = clients;
    system.screenList = {{QRect(0, 0, 1440, 900), {}, QStringLiteral("screen")}};
    const WindowEnumerator::Own own{ours, {11}};
    EXPECT_EQ(WindowEnumerator::windows(screen, system, own),
              (std::vector<PickableWindow>{{7, QRectF(100, 550, 400, 300)},
                                           {8, QRectF(1400, -60, 200, 100)}, // overlapping edge: full frame
                                           {10, QRectF(100, 550, 400, 300)}}));
    system.clients.clear();
    EXPECT_TRUE(WindowEnumerator::windows(screen, system, own).empty());
}
