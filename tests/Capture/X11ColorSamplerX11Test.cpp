#include "Platform/Capture/X11ColorSampler.h"
#include "Platform/Capture/X11ScreenGrabber.h"
#include "tests/Support/Patience.h"
#include "tests/Support/ManualScheduler.h"
#include "tests/Support/PaintedWindow.h"
#include "tests/Support/TestWindow.h"
#include "tests/Support/XDisplay.h"

#include <QGuiApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

using namespace tavrix;
using platform::ColorSample;
using test::PaintedWindow;
using test::XDisplay;

namespace {

using tavrix::test::patienceMs;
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

    // The sampler's overlay over the monitor that holds `point`.
    QWidget *overlayAt(QPoint point)
    {
        for (QWidget *candidate : sampler.overlays())
            if (candidate->geometry().contains(point))
                return candidate;
        return nullptr;
    }

    // Sampling up to where a click or a key reaches it: an overlay visible on every monitor (the
    // sampler has then taken the pointer and the keyboard) and mapped on the server.
    void startSampling()
    {
        answer.reset();
        QList<unsigned long> overlayWindows;
        sampler.sample([this](ColorSample sample) { answer = std::move(sample); });
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                scheduler.runPending();
                overlayWindows.clear();
                for (QWidget *overlay : sampler.overlays())
                    if (overlay->isVisible())
                        overlayWindows << overlay->winId();
                return answer || overlayWindows.size() == QGuiApplication::screens().size();
            },
            patienceMs))
            << "no overlay came up";
        ASSERT_FALSE(answer) << "answered before any input";
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return std::all_of(overlayWindows.begin(), overlayWindows.end(),
                                   [&](unsigned long window) { return display.isViewable(window); });
            },
            patienceMs))
            << "the server never mapped the overlays";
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

    // A blue and an orange window, each sampled in turn by a click on it.
    void sampleBothWindows(const QRect &blue, const QRect &orange)
    {
        PaintedWindow blueWindow(blue.topLeft(), filled(blue.size(), kBlue));
        PaintedWindow orangeWindow(orange.topLeft(), filled(orange.size(), kOrange));
        for (const auto &[rect, colour] : {std::pair{blue, kBlue}, std::pair{orange, kOrange}}) {
            // The windows do not repaint what the last overlays covered: paint them once more.
            blueWindow.paint(filled(blue.size(), kBlue));
            orangeWindow.paint(filled(orange.size(), kOrange));
            ASSERT_EQ(PaintedWindow::rootPixels(display.get(), rect).pixel(30, 30), colour) << "the window is on screen";
            ASSERT_NO_FATAL_FAILURE(startSampling());
            EXPECT_EQ(sampler.overlays().size(), QGuiApplication::screens().size()) << "one overlay per monitor";
            display.clickAt(rect.center());
            const auto picked = waitForAnswer();
            ASSERT_TRUE(picked && std::holds_alternative<QColor>(*picked));
            EXPECT_EQ(std::get<QColor>(*picked).rgb(), colour) << "at root pixel " << rect.x() << ", " << rect.y();
        }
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
    // The overlays are unmapped over the sampler's own connection: the server may see it after this asks.
    const QList<unsigned long> windows = display.windowsOfProcess(QCoreApplication::applicationPid());
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return std::none_of(windows.begin(), windows.end(), [&](unsigned long window) { return display.isViewable(window); }); },
        patienceMs))
        << "an overlay stayed mapped";
}

TEST_F(X11ColorSamplerTest, TheCrosshairAndTheLoupeFrameShowOverWhite)
{
    const QRect area(200, 150, 400, 300);
    PaintedWindow window(area.topLeft(), filled(area.size(), qRgb(255, 255, 255)));
    ASSERT_EQ(PaintedWindow::rootPixels(display.get(), area).pixel(40, 30), qRgb(255, 255, 255)) << "the window is on screen";
    display.movePointer(area.center());
    ASSERT_NO_FATAL_FAILURE(startSampling());
    QWidget *overlay = overlayAt(area.center());
    ASSERT_NE(overlay, nullptr);
    const QPoint at = overlay->mapFromGlobal(area.center());
    QImage drawn;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            display.movePointer(area.center() + QPoint(1, 0));
            display.movePointer(area.center());
            drawn = overlay->grab().toImage().scaled(overlay->size());
            // The loupe's middle cell has its dark ring: the pointer's marks are drawn.
            return qGray(drawn.pixel(at + QPoint(67, 67))) < 128;
        },
        patienceMs))
        << "no crosshair or loupe was drawn at the pointer";
    // Beside each arm of the crosshair and round the loupe, something dark edges the white.
    const auto darkNear = [&](QPoint point, int reach) {
        for (int dx = -reach; dx <= reach; ++dx)
            for (int dy = -reach; dy <= reach; ++dy)
                if (qGray(drawn.pixel(point + QPoint(dx, dy))) < 128)
                    return true;
        return false;
    };
    for (const QPoint arm : {QPoint(0, -8), QPoint(0, 8), QPoint(-8, 0), QPoint(8, 0)})
        EXPECT_TRUE(darkNear(at + arm, 1)) << "the arm at " << arm.x() << "," << arm.y() << " is white on white";
    // The loupe sits 18 below and right of the pointer, 110 square.
    for (const QPoint edge : {QPoint(18 + 55, 18), QPoint(18, 18 + 55), QPoint(18 + 110, 18 + 55), QPoint(18 + 55, 18 + 110)})
        EXPECT_TRUE(darkNear(at + edge, 1)) << "the loupe's edge at " << edge.x() << "," << edge.y() << " is white on white";
    ASSERT_TRUE(XDisplay::postKeys({"down:Escape", "up:Escape"}));
    waitForAnswer();
}

TEST_F(X11ColorSamplerTest, TheLoupeShowsWhereThePointerRestsBeforeItMoves)
{
    const QRect area(200, 150, 400, 300);
    PaintedWindow window(area.topLeft(), filled(area.size(), qRgb(255, 255, 255)));
    display.movePointer(area.center());
    ASSERT_NO_FATAL_FAILURE(startSampling());
    QWidget *overlay = overlayAt(area.center());
    ASSERT_NE(overlay, nullptr);
    const QImage drawn = overlay->grab().toImage().scaled(overlay->size());
    // The loupe's middle cell, 18 below and right of the pointer, has its dark ring.
    EXPECT_LT(qGray(drawn.pixel(overlay->mapFromGlobal(area.center()) + QPoint(67, 67))), 128) << "no loupe before the pointer moved";
    ASSERT_TRUE(XDisplay::postKeys({"down:Escape", "up:Escape"}));
    waitForAnswer();
}

TEST_F(X11ColorSamplerTest, BothMonitorsOfASplitScreenCanBeSampled)
{
    ASSERT_TRUE(test::splitScreenIntoTwoMonitors());
    ASSERT_TRUE(QTest::qWaitFor([] { return QGuiApplication::screens().size() == 2; }, patienceMs)) << "Qt never saw two monitors";
    ASSERT_NO_FATAL_FAILURE(sampleBothWindows(QRect(100, 100, 60, 60), QRect(1000, 300, 60, 60)));
}

// Qt takes its scale factor once, when it starts: the scaled case runs in a copy of this program.
TEST_F(X11ColorSamplerTest, AScaledScreenIsStilledInRootPixels)
{
    const char *const name = "X11ColorSamplerTest.AScaledScreenIsStilledInRootPixels";
    if (qEnvironmentVariable("QT_SCALE_FACTOR") != QLatin1String("2")) {
        QProcess copy;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
        copy.setProcessEnvironment(environment);
        copy.setProcessChannelMode(QProcess::ForwardedChannels);
        copy.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + QLatin1String(name)});
        ASSERT_TRUE(copy.waitForFinished(patienceMs * 3)) << "the scaled copy did not finish";
        EXPECT_EQ(copy.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(copy.exitCode(), 0) << "the scaled copy failed (its output is above)";
        return;
    }
    ASSERT_EQ(QGuiApplication::primaryScreen()->devicePixelRatio(), 2.0);
    ASSERT_EQ(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 720, 450)) << "1440 x 900 root pixels at twice the size";
    // In root pixels: one window within the logical frame's own numbers, one only beyond them.
    ASSERT_NO_FATAL_FAILURE(sampleBothWindows(QRect(100, 100, 60, 60), QRect(1000, 700, 60, 60)));
}
