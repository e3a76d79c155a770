#include "DAVev/Screenshot/CaptureBarLayout.h"
#include "DAVev/Screenshot/CaptureSpace.h"
#include "DAVev/Screenshot/Recording/RecordingWindows.h"
#include "Platform/Desktop/CompositorWatch.h"
#include "Platform/Desktop/OverrideRedirectWindow.h"
#include "tests/Screenshot/Recording/RegionBackdrop.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ManualScheduler.h"
#include "tests/Support/PaintedWindow.h"
#include "tests/Support/Patience.h"
#include "tests/Support/SchedulerWait.h"
#include "tests/Support/Snapshot.h"
#include "tests/Support/TestCompositor.h"
#include "tests/Support/TestWindow.h"
#include "tests/Support/XDisplay.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

using namespace tavrix;
using tavrix::test::patienceMs;
using test::PaintedWindow;
using test::RegionBackdrop;

namespace {

class RecordingWindowsX11Test : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(display.waitForWindowManager(patienceMs));
        if (composited()) {
            ASSERT_TRUE(m_compositor.start()) << "xcompmgr did not take the display";
        }
        ASSERT_TRUE(waitFor([this] { return platform::CompositorWatch::shared().isPresent() == composited(); }));
    }

    void TearDown() override
    {
        windows.teardownRecordingUI();
        if (composited()) {
            m_compositor.stop();
        }
        waitFor([] { return !platform::CompositorWatch::shared().isPresent(); });
    }

    bool composited() const { return GetParam(); }

    bool waitFor(const std::function<bool()> &done) { return test::waitRunning(scheduler, done); }

    bool shown(const QWidget *window) { return window && waitFor([&] { return display.isViewable(window->winId()); }); }

    platform::Screens::Screen screenAt(int index) const { return platform::Screens::system().screens().at(index); }

    QRectF global(const QRect &qt) const { return CaptureSpace(screenAt(0).frame).globalFromQt(QRectF(qt)); }

    test::XDisplay display;
    test::LogCapture log;
    test::ManualScheduler scheduler;
    RecordingWindows windows{{scheduler, platform::Screens::system()}};

private:
    test::TestCompositor m_compositor;
};

} // namespace

TEST_P(RecordingWindowsX11Test, TheRegionShowsWhatIsUnderItAndTakesItsClicks)
{
    const QRect backdropArea(100, 100, 1000, 600);
    const QImage picture = PaintedWindow::halfAndChecker(backdropArea.size(), qRgb(40, 160, 90));
    RegionBackdrop backdrop(backdropArea, picture);
    backdrop.show();
    const QRect area(300, 250, 400, 300); // root pixels of the region
    const QImage under = picture.copy(area.translated(-backdropArea.topLeft())).convertToFormat(QImage::Format_RGB32);
    ASSERT_TRUE(waitFor([&] { return PaintedWindow::rootPixels(display.get(), area) == under; }));

    const QRectF region = global(area);
    windows.showOutline(region, screenAt(0));
    windows.showControlBar(region, screenAt(0), {.elapsedText = QStringLiteral("00:01"), .micAudio = true, .micLevel = 0.6f}, {});
    ASSERT_TRUE(shown(windows.outlineWindow()));
    ASSERT_TRUE(shown(windows.controlBarWindow()));
    const QPoint onRing(area.left() - 2, area.center().y());
    ASSERT_TRUE(waitFor([&] {
        const QRgb ring = PaintedWindow::rootPixels(display.get(), QRect(onRing, QSize(1, 1))).pixel(0, 0);
        return qBlue(ring) > 200 && qRed(ring) < 160;
    })) << "the outline shows";
    ASSERT_TRUE(waitFor([&] { return !PaintedWindow::rootPixels(display.get(), windows.controlBarWindow()->geometry()).isNull(); }));
    QTest::qWait(50);
    test::Snapshot::keep(PaintedWindow::rootPixels(display.get(), QRect(0, 0, 1440, 900)),
                         composited() ? QStringLiteral("record-windows-composited") : QStringLiteral("record-windows-bare"));

    EXPECT_EQ(PaintedWindow::rootPixels(display.get(), area), under) << "neither outline, dimming nor bar covers the region";
    EXPECT_FALSE(windows.controlBarWindow()->geometry().intersects(area));
    const QPoint outside(150, 400);
    const QRgb before = picture.pixel(outside - backdropArea.topLeft());
    const QRgb now = PaintedWindow::rootPixels(display.get(), QRect(outside, QSize(1, 1))).pixel(0, 0);
    if (composited())
        EXPECT_LT(qGreen(now), qGreen(before) - 20) << "dimmed around the region";
    else
        EXPECT_EQ(now, before | 0xff000000) << "no dimming without a compositor";

    // The bar's corner, outside its capsule, shows the green half of the window under it, not black.
    const QRect bar = windows.controlBarWindow()->geometry();
    ASSERT_LT(bar.left(), backdropArea.left() + backdropArea.width() / 2);
    EXPECT_GT(qGreen(PaintedWindow::rootPixels(display.get(), QRect(bar.topLeft(), QSize(1, 1))).pixel(0, 0)), 100);

    display.clickAt(area.center());
    EXPECT_TRUE(waitFor([&] { return backdrop.presses == 1; })) << "a click inside the region reaches the window";
    display.clickAt(outside);
    EXPECT_TRUE(waitFor([&] { return backdrop.presses == 2; })) << "the outline takes no clicks";
}

TEST_P(RecordingWindowsX11Test, OnASplitScreenTheControlBarGoesToTheOtherMonitor)
{
    ASSERT_TRUE(test::splitScreenIntoTwoMonitors());
    // Qt may list the second monitor before it has its place and work area: the bar would be placed on nothing.
    ASSERT_TRUE(waitFor([&] {
        return QGuiApplication::screens().size() == 2 && screenAt(1).frame == QRect(720, 0, 720, 900) && !screenAt(1).visibleFrame.isEmpty();
    })) << "Qt never saw two monitors";
    const platform::Screens::Screen first = screenAt(0);
    ASSERT_EQ(first.frame, QRect(0, 0, 720, 900));
    windows.showControlBar(global(first.frame), first, {.elapsedText = QStringLiteral("00:00")}, {});
    ASSERT_TRUE(shown(windows.controlBarWindow()));
    const QRect bar = windows.controlBarWindow()->geometry();
    EXPECT_TRUE(screenAt(1).visibleFrame.contains(bar)) << bar.x() << "," << bar.y();
    EXPECT_TRUE(log.events().filter(QStringLiteral("control bar over")).isEmpty());
}

TEST_P(RecordingWindowsX11Test, AWholeScreenRegionKeepsTheBarAtItsPlaceAndSaysSoOnce)
{
    ASSERT_TRUE(waitFor([] { return QGuiApplication::screens().size() == 1; })) << "a split screen of an earlier test is joined";
    const platform::Screens::Screen screen = screenAt(0);
    const QRectF whole = global(screen.frame);
    windows.showControlBar(whole, screen, {.elapsedText = QStringLiteral("99:59")}, {});
    platform::OverrideRedirectWindow *window = windows.controlBarWindow();
    ASSERT_TRUE(shown(window));
    const CaptureSpace space(screen.frame);
    const QPointF origin = CaptureBarLayout::origin(QSizeF(window->size()), whole, space.globalFromQt(QRectF(screen.visibleFrame)));
    EXPECT_EQ(window->pos(), space.qtFromGlobal(QRectF(origin, QSizeF(window->size()))).topLeft().toPoint());
    EXPECT_EQ(display.geometry(window->winId()).topLeft(), window->pos());
    windows.setControlBarState({.elapsedText = QStringLiteral("100:00")});
    EXPECT_EQ(log.events().filter(QStringLiteral("control bar over the recorded region")),
              QStringList{QStringLiteral("record: control bar over the recorded region")});
}

TEST_P(RecordingWindowsX11Test, TheStartBarIsACapsuleOverTheScreen)
{
    const QRect backdropArea(0, 0, 1440, 900);
    QImage green(backdropArea.size(), QImage::Format_RGB32);
    green.fill(QColor(40, 160, 90));
    RegionBackdrop backdrop(backdropArea, green);
    backdrop.show();
    const QRect area(300, 250, 700, 300);
    ASSERT_TRUE(waitFor([&] { return qGreen(PaintedWindow::rootPixels(display.get(), area).pixel(10, 10)) == 160; }));
    windows.showStartBar({.systemAudio = true, .micAudio = true, .micLevel = 0.7f}, {}, global(area), screenAt(0));
    platform::OverrideRedirectWindow *window = windows.startBarWindow();
    ASSERT_TRUE(shown(window));
    EXPECT_EQ(window->geometry().top(), area.bottom() + 1 + 14) << "14 below the region";
    const QRect bar = window->geometry();
    ASSERT_TRUE(waitFor([&] {
        const QImage pixels = PaintedWindow::rootPixels(display.get(), bar);
        return qGreen(pixels.pixel(pixels.width() / 2, 2)) < 60; // the dark fill is drawn
    }));
    const QImage pixels = PaintedWindow::rootPixels(display.get(), bar.adjusted(-20, -20, 20, 20));
    test::Snapshot::keep(pixels, composited() ? QStringLiteral("record-start-bar-composited") : QStringLiteral("record-start-bar-bare"));
    EXPECT_EQ(qGreen(pixels.pixel(20, 20)), 160) << "the capsule's corner shows the window under it";
    EXPECT_EQ(qGreen(pixels.pixel(pixels.width() - 21, pixels.height() - 21)), 160);
    EXPECT_FALSE(window->isActiveWindow()) << "the bar never takes the keyboard";
}

INSTANTIATE_TEST_SUITE_P(Compositing, RecordingWindowsX11Test, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) { return info.param ? "WithCompositor" : "Bare"; });
