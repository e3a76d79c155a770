#include "Platform/Capture/X11ColorSampler.h"
#include "Platform/Capture/X11ScreenGrabber.h"
#include "tests/Support/ManualScheduler.h"
#include "tests/Support/PaintedWindow.h"
#include "tests/Support/TestWindow.h"
#include "tests/Support/XDisplay.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

using namespace tavrix;
using platform::ColorSample;
using test::PaintedWindow;
using test::XDisplay;

namespace {

constexpr int patienceMs = 20000;
constexpr QRgb kBlue = qRgb(0x33, 0x66, 0x99);
constexpr QRgb kOrange = qRgb(0xff, 0x80, 0x00);

QImage filled(QSize size, QRgb colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

class X11ColorSamplerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(display.waitForWindowManager(patienceMs)); }

    void startSampling()
    {
        answer.reset();
        sampler.sample([this](ColorSample sample) { answer = std::move(sample); });
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                scheduler.runPending();
                return answer || (sampler.overlays().size() == QGuiApplication::screens().size()
                                  && std::all_of(sampler.overlays().begin(), sampler.overlays().end(),
                                                 [](QWidget *overlay) { return overlay->isVisible(); }));
            },
            patienceMs))
            << "no overlay came up";
        ASSERT_FALSE(answer) << "answered before any input";
        QTest::qWait(100); // let the server map the overlays and take the grabs
    }
    std::optional<ColorSample> waitForAnswer()
    {
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                scheduler.runPending();
                return answer.has_value();
            },
            patienceMs))
            << "the sampler never answered";
        return answer;
    }

    XDisplay display;
    test::ManualScheduler scheduler;
    platform::X11ScreenGrabber grabber{scheduler, platform::X11ScreenGrabber::Transport::plainGetImage};
    platform::X11ColorSampler sampler{grabber, scheduler};
    std::optional<ColorSample> answer;
};

} // namespace

TEST_F(X11ColorSamplerTest, AClickAnswersTheStillsPixelAndEscapeCancels)
{
    const QRect area(300, 200, 80, 60);
    PaintedWindow window(area.topLeft(), filled(area.size(), kBlue));
    EXPECT_EQ(PaintedWindow::rootPixels(display.get(), area).pixel(40, 30), kBlue) << "the window is on screen";

    ASSERT_NO_FATAL_FAILURE(startSampling());
    window.paint(filled(area.size(), kOrange)); // the sampler reads its still, not the live screen
    display.clickAt(area.center());
    const auto picked = waitForAnswer();
    ASSERT_TRUE(picked);
    ASSERT_TRUE(std::holds_alternative<QColor>(*picked));
    EXPECT_EQ(std::get<QColor>(*picked).rgb(), kBlue);
    EXPECT_TRUE(sampler.overlays().isEmpty());

    ASSERT_NO_FATAL_FAILURE(startSampling());
    ASSERT_TRUE(XDisplay::postKeys({"down:Escape", "up:Escape"}));
    const auto cancelled = waitForAnswer();
    ASSERT_TRUE(cancelled);
    EXPECT_TRUE(std::holds_alternative<platform::ColorSampleCancelled>(*cancelled));
    QCoreApplication::processEvents();
    for (const unsigned long window : display.windowsOfProcess(QCoreApplication::applicationPid()))
        EXPECT_FALSE(display.isViewable(window)) << "an overlay stayed mapped";
}

TEST_F(X11ColorSamplerTest, BothMonitorsOfASplitScreenCanBeSampled)
{
    ASSERT_TRUE(test::splitScreenIntoTwoMonitors());
    ASSERT_TRUE(QTest::qWaitFor([] { return QGuiApplication::screens().size() == 2; }, patienceMs)) << "Qt never saw two monitors";
    const QRect left(100, 100, 60, 60);
    const QRect right(1000, 300, 60, 60);
    PaintedWindow leftWindow(left.topLeft(), filled(left.size(), kBlue));
    PaintedWindow rightWindow(right.topLeft(), filled(right.size(), kOrange));
    for (const auto &[rect, colour] : {std::pair{left, kBlue}, std::pair{right, kOrange}}) {
        // The windows do not repaint what the last overlays covered: paint them once more.
        leftWindow.paint(filled(left.size(), kBlue));
        rightWindow.paint(filled(right.size(), kOrange));
        ASSERT_EQ(PaintedWindow::rootPixels(display.get(), rect).pixel(30, 30), colour) << "the window is on screen";
        ASSERT_NO_FATAL_FAILURE(startSampling());
        EXPECT_EQ(sampler.overlays().size(), 2);
        display.clickAt(rect.center());
        const auto picked = waitForAnswer();
        ASSERT_TRUE(picked && std::holds_alternative<QColor>(*picked));
        EXPECT_EQ(std::get<QColor>(*picked).rgb(), colour);
    }
}
