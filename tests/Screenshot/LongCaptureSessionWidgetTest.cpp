#include "DAVev/Core/DiagnosticsCenter.h"
#include "DAVev/Screenshot/LongCaptureBar.h"
#include "DAVev/Screenshot/LongCaptureSession.h"
#include "DAVev/Screenshot/LongFrameView.h"
#include "DAVev/Screenshot/OverlayWindow.h"
#include "Platform/Desktop/OverrideRedirectWindow.h"
#include "tests/Screenshot/ScrollingPage.h"
#include "tests/Support/FakeScreenGrabber.h"
#include "tests/Support/FakeScreens.h"
#include "tests/Support/FakeWindowSystem.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ManualScheduler.h"
#include "tests/Support/QtPrinters.h"

#include <QAbstractButton>
#include <QApplication>

#include <gtest/gtest.h>

using namespace tavrix;
using test::stillOf;

namespace {

// A region of 400 × 300 points on the left screen, in global y-up points: its root pixels are
// (100, 400, 400, 300).
const QRectF leftRegion(100, 200, 400, 300);

class LongCaptureSessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Two monitors side by side; the right one at ratio 2 shows 720 x 450 points.
        screens.all = {left, right};
        screens.main = left;
        windows.screenList = {{QRect(0, 0, 1440, 900), {}, QStringLiteral("left")},
                              {QRect(1440, 0, 1440, 900), {}, QStringLiteral("right")}};
        session->onFinish = [this](QImage image) { finished.push_back(std::move(image)); };
        session->onFailure = [this] { ++failures; };
        QObject::connect(&DiagnosticsCenter::shared(), &DiagnosticsCenter::revisionChanged, &context, [this] {
            for (const auto &interaction : DiagnosticsCenter::shared().snapshot(false).interactions) {
                if (interaction.id == QLatin1String("capture.long") && (phases.isEmpty() || phases.last() != interaction.phase))
                    phases << interaction.phase;
            }
        });
    }

    void TearDown() override
    {
        session.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        scheduler.runPending();
    }

    QStringList longEvents() const { return log.events().filter(QRegularExpression(QStringLiteral("^long:|capture.long"))); }

    // Starts on the left region with the page's rows from `top` as the first still.
    void startScrolled(int top)
    {
        grabber.answer = stillOf(page, top, 300);
        session->start(leftRegion);
        scheduler.runPending();
    }

    // The next tick takes the page's rows from `top`.
    void scrollTo(int top)
    {
        grabber.answer = stillOf(page, top, 300);
        scheduler.advance(0.25);
    }

    // The stitched result comes back on the main thread's next turn.
    void pressDone()
    {
        session->controlBar()->doneButton()->click();
        scheduler.runPending();
    }

    QImage pageRows(int rows) const
    {
        return page.copy(0, 0, page.width(), rows).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }

    const platform::Screens::Screen left{QRect(0, 0, 1440, 900), QRect(0, 25, 1440, 875), QStringLiteral("left"), 1};
    const platform::Screens::Screen right{QRect(1440, 0, 720, 450), QRect(1440, 0, 720, 450), QStringLiteral("right"), 2};
    const QImage page = test::scrollingPage(400, 2000);
    QObject context;
    test::LogCapture log;
    test::ManualScheduler scheduler;
    test::FakeScreens screens;
    test::FakeWindowSystem windows;
    test::FakeScreenGrabber grabber{scheduler};
    std::vector<QImage> finished;
    int failures = 0;
    QStringList phases;
    std::unique_ptr<LongCaptureSession> session = std::make_unique<LongCaptureSession>(
        LongCaptureSession::Services{scheduler, screens, windows, grabber, platform::SerialQueue::Mode::synchronous});
};

} // namespace

TEST_F(LongCaptureSessionTest, StartsOnlyOnARegionWiderAndHigherThanEightPoints)
{
    struct Case {
        QRectF region;
        bool starts;
    };
    for (const Case &c : {Case{QRectF(100, 200, 8, 100), false}, Case{QRectF(100, 200, 100, 8), false},
                          Case{QRectF(100, 200, 9, 9), true}}) {
        SCOPED_TRACE(testing::Message() << c.region.width() << " x " << c.region.height());
        log.clear();
        session->start(c.region);
        EXPECT_EQ(session->isActive(), c.starts);
        EXPECT_EQ(session->frameWindow() != nullptr, c.starts);
        EXPECT_EQ(longEvents().isEmpty(), !c.starts);
    }
    log.clear();
    session->start(leftRegion);
    EXPECT_EQ(longEvents(), QStringList{QStringLiteral("long: start ignored — already active")});
    EXPECT_EQ(session->region(), QRectF(100, 200, 9, 9));
}

TEST_F(LongCaptureSessionTest, TakesTheStillsFromTheFirstScreenTheRegionMeets)
{
    struct Case {
        const char *name;
        QRectF region;
        QRect pixels;
    };
    const Case cases[] = {
        {"left screen", leftRegion, QRect(100, 400, 400, 300)},
        // The right screen shows y-up points 450 … 900 at twice the pixels.
        {"second screen", QRectF(1540, 500, 100, 50), QRect(1640, 700, 200, 100)},
        {"spanning both", QRectF(1400, 500, 100, 100), QRect(1400, 300, 40, 100)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        grabber.requests.clear();
        grabber.answer = platform::ScreenGrabError{QStringLiteral("BadMatch")};
        session->start(c.region);
        scheduler.runPending();
        EXPECT_EQ(session->stillPixels(), c.pixels);
        EXPECT_EQ(grabber.requests, QList<QRect>{c.pixels});
        EXPECT_TRUE(session->handleEscape());
    }
}

TEST_F(LongCaptureSessionTest, OutlinesTheRegionWithARingThatTakesNoInputAndStaysOutOfTheStills)
{
    session->start(leftRegion);
    OverlayWindow *frame = session->frameWindow();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->geometry(), QRect(0, 0, 1440, 900));
    EXPECT_TRUE(frame->isVisible());
    EXPECT_TRUE(frame->windowFlags() & Qt::WindowTransparentForInput);
    EXPECT_TRUE(frame->windowFlags() & Qt::X11BypassWindowManagerHint);
    // The region is rows 400 … 699 and columns 100 … 499 of the screen; the ring lies 2 outside.
    const QRegion ring = frame->mask();
    EXPECT_EQ(ring.boundingRect(), QRect(97, 397, 406, 306));
    EXPECT_FALSE(ring.intersects(QRect(99, 399, 402, 302)));
    for (const QPoint &point : {QPoint(97, 397), QPoint(98, 500), QPoint(502, 702), QPoint(300, 701), QPoint(501, 398)})
        EXPECT_TRUE(ring.contains(point)) << point.x() << "," << point.y();

    const QImage drawn = frame->canvas()->grab().toImage();
    const QRgb accent = drawn.pixel(97, 500);
    EXPECT_NE(accent, drawn.pixel(300, 500));
    EXPECT_EQ(drawn.pixel(98, 500), accent);
    EXPECT_EQ(drawn.pixel(300, 702), accent);
}

TEST_F(LongCaptureSessionTest, PlacesTheBarBelowTheRegionAndLeavesOutTheBandItCovers)
{
    session->start(leftRegion);
    platform::OverrideRedirectWindow *bar = session->controlWindow();
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->level(), platform::OverrideRedirectWindow::barLevel);
    EXPECT_TRUE(bar->isVisible());
    const QSize size = bar->size();
    // 14 points under the region, centred on it.
    EXPECT_EQ(bar->geometry(), QRect(qRound(300 - size.width() / 2.0), 700 + 14, size.width(), size.height()));
    scheduler.runPending();
    EXPECT_EQ(session->stillPixels(), QRect(100, 400, 400, 300));
    ASSERT_TRUE(session->handleEscape());

    // A region the height of the screen leaves the bar no room: it goes over the region near
    // the bottom, and the stills keep the rows above it.
    session->start(QRectF(100, 20, 400, 840));
    bar = session->controlWindow();
    ASSERT_TRUE(bar);
    const int barTop = 900 - 12 - bar->height();
    EXPECT_EQ(bar->y(), barTop);
    scheduler.runPending();
    EXPECT_EQ(session->stillPixels(), QRect(100, 40, 400, barTop - 40));
}

TEST_F(LongCaptureSessionTest, TakesNoStillBeforeItIsSetUpAndOneAtOnceAfter)
{
    grabber.answer = stillOf(page, 0, 300);
    session->start(leftRegion);
    EXPECT_TRUE(grabber.requests.isEmpty());
    EXPECT_EQ(phases, QStringList{QStringLiteral("setting up")});
    EXPECT_EQ(session->stillPixels(), std::nullopt);
    scheduler.runPending();
    EXPECT_EQ(grabber.requests.size(), 1);
    EXPECT_EQ(phases, (QStringList{QStringLiteral("setting up"), QStringLiteral("capturing")}));
}

TEST_F(LongCaptureSessionTest, SkipsTicksWhileAStillIsInFlight)
{
    startScrolled(0);
    grabber.hold = true;
    scheduler.advance(0.25);
    ASSERT_TRUE(grabber.isHolding());
    scheduler.advance(1.0); // four ticks fall while the still is out
    EXPECT_EQ(grabber.requests.size(), 2);
    grabber.hold = false;
    grabber.answer = stillOf(page, 100, 300);
    grabber.release();
    scheduler.runPending();
    EXPECT_EQ(grabber.requests.size(), 2) << "skipped ticks are not queued";
    scheduler.advance(0.25);
    EXPECT_EQ(grabber.requests.size(), 3);
}

TEST_F(LongCaptureSessionTest, ScrolledCaptureHandsOverThePageAndLogsEachStep)
{
    startScrolled(0);
    scrollTo(120);
    scrollTo(120); // nothing moved
    scrollTo(300);
    pressDone();
    EXPECT_FALSE(session->isActive());
    EXPECT_EQ(failures, 0);
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished.front(), pageRows(600));
    EXPECT_EQ(longEvents(), (QStringList{QStringLiteral("long: start"), QStringLiteral("long: scrolling region=400x300"),
                                         QStringLiteral("long: stitched offset=120 total=420"),
                                         QStringLiteral("long: stitched offset=180 total=600"), QStringLiteral("long: finish"),
                                         QStringLiteral("lifecycle: capture.long ended: finished")}));
    EXPECT_EQ(phases.last(), QStringLiteral("finishing"));
    EXPECT_EQ(session->frameWindow(), nullptr);
    EXPECT_EQ(session->controlWindow(), nullptr);
    // Nothing of the capture is left to run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST_F(LongCaptureSessionTest, DoneWithAStillInFlightStitchesThatStillFirst)
{
    startScrolled(0);
    grabber.hold = true;
    grabber.answer = stillOf(page, 250, 300);
    scheduler.advance(0.25);
    ASSERT_TRUE(grabber.isHolding());
    pressDone();
    EXPECT_TRUE(session->isActive());
    EXPECT_FALSE(session->handleEscape()) << "Done cannot be undone";
    EXPECT_EQ(session->frameWindow(), nullptr);
    grabber.release();
    scheduler.runPending();
    EXPECT_FALSE(session->isActive());
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished.front(), pageRows(550));
}

// Varied lines, then lines that differ only in their number: what was stitched before the
// repeated lines filled the region is handed over, after the notice that it ends early.
TEST_F(LongCaptureSessionTest, APageThatCannotBeFollowedToTheEndIsHandedOverCutShort)
{
    const QImage text = test::textPage(400, 80, 17, [](int n) { return n <= 30 ? test::variedLine(n) : test::repeatedLine(n); });
    QStringList calls;
    session->onCutShort = [&calls] { calls << QStringLiteral("cut short"); };
    session->onFinish = [this, &calls](QImage image) {
        calls << QStringLiteral("finish");
        finished.push_back(std::move(image));
    };
    grabber.answer = stillOf(text, 0, 300);
    session->start(leftRegion);
    scheduler.runPending();
    for (int top = 85; top <= 850; top += 85) {
        grabber.answer = stillOf(text, top, 300);
        scheduler.advance(0.25);
    }
    pressDone();
    EXPECT_EQ(calls, (QStringList{QStringLiteral("cut short"), QStringLiteral("finish")}));
    EXPECT_EQ(failures, 0);
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_LT(finished.front().height(), 1150);
    EXPECT_EQ(finished.front(), text.copy(0, 0, 400, finished.front().height()).convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

TEST_F(LongCaptureSessionTest, DoneWithoutAStitchedRowFails)
{
    struct Case {
        const char *name;
        bool setUp;
    };
    for (const Case &c : {Case{"before any still", false}, Case{"after one unscrolled still", true}}) {
        SCOPED_TRACE(c.name);
        failures = 0;
        log.clear();
        grabber.answer = stillOf(page, 0, 300);
        session->start(leftRegion);
        if (c.setUp)
            scheduler.runPending();
        pressDone();
        EXPECT_FALSE(session->isActive());
        EXPECT_EQ(failures, 1);
        EXPECT_TRUE(finished.empty());
        EXPECT_TRUE(longEvents().contains(QStringLiteral("lifecycle: capture.long ended: failed")));
        EXPECT_FALSE(session->handleEscape());
    }
}

TEST_F(LongCaptureSessionTest, EscapeOrCancelWhileScrollingEndsWithoutACallback)
{
    struct Case {
        const char *name;
        std::function<void(LongCaptureSession &)> cancel;
    };
    const Case cases[] = {
        {"Escape", [](LongCaptureSession &s) { EXPECT_TRUE(s.handleEscape()); }},
        {"Cancel", [](LongCaptureSession &s) { s.controlBar()->cancelButton()->click(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        startScrolled(0);
        scrollTo(100);
        c.cancel(*session);
        scheduler.advance(1.0);
        EXPECT_FALSE(session->isActive());
        EXPECT_EQ(failures, 0);
        EXPECT_TRUE(finished.empty());
        EXPECT_EQ(longEvents().mid(3), (QStringList{QStringLiteral("long: cancel"),
                                                    QStringLiteral("lifecycle: capture.long ended: cancelled")}));
        EXPECT_EQ(session->frameWindow(), nullptr);
    }
}

TEST_F(LongCaptureSessionTest, AStillThatLandsAfterTheEndIsNotAdded)
{
    startScrolled(0);
    grabber.hold = true;
    grabber.answer = stillOf(page, 100, 300);
    scheduler.advance(0.25);
    ASSERT_TRUE(session->handleEscape());
    grabber.release();
    scheduler.runPending();
    EXPECT_FALSE(longEvents().join('\n').contains(QStringLiteral("stitched")));

    // The next capture starts empty: its first still is the whole of its result's top.
    grabber.hold = false;
    startScrolled(500);
    scrollTo(600);
    pressDone();
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished.front(), page.copy(0, 500, 400, 400).convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

TEST_F(LongCaptureSessionTest, ASetupThatFindsNoScreenCancelsAndReportsTheFailure)
{
    session->start(leftRegion);
    screens.all.clear();
    screens.main.reset();
    scheduler.runPending();
    EXPECT_FALSE(session->isActive());
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(longEvents(), (QStringList{QStringLiteral("long: start"), QStringLiteral("long: scrolling region=400x300"),
                                         QStringLiteral("long: cancel"),
                                         QStringLiteral("lifecycle: capture.long ended: cancelled")}));
    EXPECT_TRUE(grabber.requests.isEmpty());
}
