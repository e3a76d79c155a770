#include "DAVev/Screenshot/LongCaptureBar.h"
#include "DAVev/Screenshot/LongCaptureSession.h"
#include "Platform/Capture/X11ScreenGrabber.h"
#include "Platform/Desktop/X11WindowSystem.h"
#include "tests/Screenshot/ScrollingPage.h"
#include "tests/Support/Patience.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ManualScheduler.h"
#include "tests/Support/PaintedWindow.h"
#include "tests/Support/SchedulerWait.h"
#include "tests/Support/ScrollingWindow.h"
#include "tests/Support/TestCompositor.h"
#include "tests/Support/XDisplay.h"

#include <QAbstractButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace tavrix;
using test::PaintedWindow;

namespace {

using tavrix::test::patienceMs;
constexpr int notch = test::ScrollingWindow::notch;
constexpr unsigned int wheelDown = 5;

// Counts the grabs that came back, so the test knows when a tick's still has been handed over.
class CountingGrabber final : public platform::ScreenGrabber {
public:
    explicit CountingGrabber(platform::ScreenGrabber &inner) : m_inner(inner) {}
    QCoro::Task<platform::ScreenGrab> grab(QRect rootPixels) override
    {
        platform::ScreenGrab result = co_await m_inner.grab(rootPixels);
        ++completed;
        co_return result;
    }
    int completed = 0;

private:
    platform::ScreenGrabber &m_inner;
};

// Bare, and under `xcompmgr -c`, which paints every window into the root's picture and a shadow
// under each one it takes for opaque.
class LongCaptureSessionX11Test : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(display.waitForWindowManager(patienceMs));
        if (GetParam()) {
            ASSERT_TRUE(m_compositor.start(test::TestCompositor::Shadows::client)) << "xcompmgr did not take the display";
        }
    }

    // Waits, handling the display's events and the results posted to the scheduler.
    bool waitFor(const std::function<bool()> &done) { return test::waitRunning(scheduler, done); }

    bool screenShowsPageFrom(int offset)
    {
        return waitFor([&] { return PaintedWindow::rootPixels(display.get(), area) == test::stillOf(page, offset, 300); });
    }

    // One tick, and its still back from the server.
    bool takeStill()
    {
        const int before = grabber.completed;
        scheduler.advance(0.25);
        return waitFor([&] { return grabber.completed > before; });
    }

    const QRect area{200, 150, 400, 300}; // root pixels of the region, inside the window
    const QImage page = test::scrollingPage(400, 1600);
    test::XDisplay display;
    test::LogCapture log;
    test::ManualScheduler scheduler;
    platform::X11WindowSystem windowSystem;
    platform::X11ScreenGrabber x11Grabber{scheduler};
    CountingGrabber grabber{x11Grabber};
    LongCaptureSession session{{scheduler, platform::Screens::system(), windowSystem, grabber}};
    test::ScrollingWindow window{area, page};

private:
    test::TestCompositor m_compositor;
};

} // namespace

TEST_P(LongCaptureSessionX11Test, StitchesWhatTheWheelScrollsUnderTheOutline)
{
    std::optional<QImage> result;
    session.onFinish = [&result](QImage image) { result = std::move(image); };
    ASSERT_TRUE(screenShowsPageFrom(0));

    // Global y-up points: the 900-pixel root's rows 150 … 449.
    session.start(QRectF(200, 900 - 450, 400, 300));
    ASSERT_TRUE(waitFor([&] { return grabber.completed == 1; }));
    EXPECT_EQ(session.stillPixels(), area);
    const QPoint inside = area.center();
    for (int step = 1; step <= 4; ++step) {
        SCOPED_TRACE(step);
        display.movePointer(inside);
        display.click(wheelDown);
        ASSERT_TRUE(screenShowsPageFrom(step * notch)) << "the wheel passes through the outline to the window";
        ASSERT_TRUE(takeStill());
        ASSERT_TRUE(waitFor([&] { return log.events().filter(QStringLiteral("stitched offset=")).size() == step; }));
    }
    const QAbstractButton *done = session.controlBar()->doneButton();
    display.clickAt(done->mapToGlobal(done->rect().center()));
    ASSERT_TRUE(waitFor([&] { return result.has_value(); }));
    EXPECT_FALSE(session.isActive());
    EXPECT_EQ(*result, page.copy(0, 0, 400, 300 + 4 * notch).convertToFormat(QImage::Format_ARGB32_Premultiplied));
    EXPECT_EQ(log.events().filter(QStringLiteral("stitched offset=")),
              (QStringList{QStringLiteral("long: stitched offset=120 total=420"),
                           QStringLiteral("long: stitched offset=120 total=540"),
                           QStringLiteral("long: stitched offset=120 total=660"),
                           QStringLiteral("long: stitched offset=120 total=780")}));
}

TEST_P(LongCaptureSessionX11Test, CancelEndsWithoutAResult)
{
    bool called = false;
    session.onFinish = [&called](QImage) { called = true; };
    session.onFailure = [&called] { called = true; };
    ASSERT_TRUE(screenShowsPageFrom(0));
    session.start(QRectF(200, 900 - 450, 400, 300));
    ASSERT_TRUE(waitFor([&] { return grabber.completed == 1; }));
    const QAbstractButton *cancel = session.controlBar()->cancelButton();
    display.clickAt(cancel->mapToGlobal(cancel->rect().center()));
    ASSERT_TRUE(waitFor([&] { return !session.isActive(); }));
    scheduler.advance(1.0);
    EXPECT_FALSE(called);
    EXPECT_TRUE(log.events().contains(QStringLiteral("long: cancel")));
}

INSTANTIATE_TEST_SUITE_P(Compositing, LongCaptureSessionX11Test, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) { return info.param ? "WithCompositor" : "Bare"; });
