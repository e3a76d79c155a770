#include "DAVev/Screenshot/CaptureBarLayout.h"
#include "DAVev/Screenshot/CaptureSpace.h"
#include "DAVev/Screenshot/Recording/ExclusionPlacement.h"
#include "DAVev/Screenshot/Recording/RecordOutlineView.h"
#include "DAVev/Screenshot/Recording/RecordingWindows.h"
#include "Platform/Desktop/CompositorWatch.h"
#include "Platform/Desktop/OverrideRedirectWindow.h"
#include "tests/Support/FakeScreens.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ManualScheduler.h"
#include "tests/Support/Snapshot.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>

#include <gtest/gtest.h>

#include <cmath>

using namespace tavrix;
using platform::OverrideRedirectWindow;
using Screen = platform::Screens::Screen;

namespace {

const Screen mainScreen{QRect(0, 0, 1440, 900), QRect(0, 0, 1440, 870), QStringLiteral("left"), 1};
const Screen rightScreen{QRect(1440, 0, 1440, 900), QRect(1440, 0, 1440, 900), QStringLiteral("right"), 1};

void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class RecordingWindowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        screens.all = {mainScreen};
        screens.main = mainScreen;
        flushDeletes();
        topLevelsBefore = QApplication::topLevelWidgets().size();
    }
    void TearDown() override { platform::CompositorWatch::shared().setPresent(true); }

    // Where a bar of the window's size goes beside `region` on the main screen, as a Qt position.
    QPoint expectedPosition(const QWidget &window, const QRectF &region, const Screen &screen = mainScreen) const
    {
        const CaptureSpace space(mainScreen.frame);
        const QPointF origin = CaptureBarLayout::origin(QSizeF(window.size()), region, space.globalFromQt(QRectF(screen.visibleFrame)));
        return space.qtFromGlobal(QRectF(origin, QSizeF(window.size()))).topLeft().toPoint();
    }

    test::ManualScheduler scheduler;
    test::FakeScreens screens;
    test::LogCapture log;
    RecordingWindows windows{{scheduler, screens}};
    qsizetype topLevelsBefore = 0;
};

} // namespace

TEST(RecordingWindowsLogTest, StartBarLineTakesWholeNumbersTowardZero)
{
    EXPECT_EQ(RecordingWindows::startBarLine(QSizeF(420.6, 44), QPointF(510.2, 300), true),
              "start bar size=420x44 origin=510,300 visible=true");
    EXPECT_EQ(RecordingWindows::startBarLine(QSizeF(10.9, 9.99), QPointF(-3.7, 0.5), false),
              "start bar size=10x9 origin=-3,0 visible=false");
}

TEST_F(RecordingWindowsTest, StartBarSitsBesideTheRegionAndFollowsIt)
{
    const QRectF region(300, 400, 600, 300); // global y-up
    windows.showStartBar({}, {}, region, mainScreen);
    OverrideRedirectWindow *window = windows.startBarWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->level(), OverrideRedirectWindow::barLevel);
    EXPECT_TRUE(window->windowFlags() & Qt::WindowDoesNotAcceptFocus);
    EXPECT_TRUE(window->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(window->size(), windows.startBar()->sizeHint());
    EXPECT_EQ(window->pos(), expectedPosition(*window, region));
    EXPECT_EQ(window->geometry().top(), 900 - 400 + 14) << "14 below the region";
    const QRectF frame = CaptureSpace(mainScreen.frame).globalFromQt(QRectF(window->geometry()));
    EXPECT_EQ(log.events(), QStringList{"record: " + RecordingWindows::startBarLine(frame.size(), frame.topLeft(), true)});

    const QRectF moved(100, 200, 300, 200);
    windows.moveStartBar(moved);
    EXPECT_EQ(window->pos(), expectedPosition(*window, moved));
    windows.moveStartBar(QRectF());
    EXPECT_EQ(window->pos(), expectedPosition(*window, moved)) << "the zero rectangle does not move it";

    windows.showStartBar({}, {}, region, mainScreen);
    EXPECT_EQ(windows.startBarWindow(), window) << "nothing while it is shown";
    Snapshot::keep(window->grab().toImage(), QStringLiteral("record-start-bar-window"));
}

TEST_F(RecordingWindowsTest, AZeroRegionKeepsTheInitialOrigin)
{
    windows.showStartBar({}, {}, QRectF(), mainScreen);
    OverrideRedirectWindow *window = windows.startBarWindow();
    ASSERT_NE(window, nullptr);
    const QPoint initial = window->pos();
    EXPECT_EQ(initial, QPoint(0, 900 - window->height())) << "the y-up origin";
    windows.moveStartBar(QRectF());
    EXPECT_EQ(window->pos(), initial);
}

TEST_F(RecordingWindowsTest, SomeOptionChangesRefitTheStartBarOnTheNextTurn)
{
    struct Case {
        const char *name;
        std::function<void(RecordStartBar::State &)> change;
        bool refits;
    };
    const Case cases[] = {
        {"separate on", [](RecordStartBar::State &s) { s.separateAudioTracks = true; }, true},
        {"separate off", [](RecordStartBar::State &s) { s.separateAudioTracks = false; }, true},
        {"camera on", [](RecordStartBar::State &s) { s.camera = true; }, true},
        {"camera off", [](RecordStartBar::State &s) { s.camera = false; }, false},
        {"click effects on", [](RecordStartBar::State &s) { s.clickEffects = true; }, true},
        {"click effects off", [](RecordStartBar::State &s) { s.clickEffects = false; }, false},
        {"a level", [](RecordStartBar::State &s) { s.systemLevel = 0.5f; }, false},
    };
    const QRectF region(300, 400, 600, 300);
    RecordStartBar::State state{.systemAudio = true, .micAudio = true};
    windows.showStartBar(state, {}, region, mainScreen);
    OverrideRedirectWindow *window = windows.startBarWindow();
    const QSize fitted = window->size();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        window->resize(fitted - QSize(40, 0)); // out of fit, as after a change of content
        c.change(state);
        windows.setStartBarState(state);
        EXPECT_EQ(window->width(), fitted.width() - 40) << "not before the next turn";
        scheduler.runPending();
        EXPECT_EQ(window->size() == fitted, c.refits);
        if (c.refits) {
            EXPECT_EQ(window->pos(), expectedPosition(*window, region));
        }
    }
}

TEST_F(RecordingWindowsTest, TheStartBarGrowsWithTheCountdownsText)
{
    RecordStartBar::State state{.countdownSeconds = 10};
    windows.showStartBar(state, {}, QRectF(300, 400, 600, 300), mainScreen);
    OverrideRedirectWindow *window = windows.startBarWindow();
    const int before = window->width();
    state.countdownSeconds = 0; // "Countdown" is wider than "10s"
    windows.setStartBarState(state);
    scheduler.runPending();
    EXPECT_GT(window->width(), before);
    EXPECT_EQ(window->size(), windows.startBar()->sizeHint());
}

TEST_F(RecordingWindowsTest, ControlBarAndOutlineOfARegionRecording)
{
    const QRectF region(300, 400, 600, 300);
    windows.showOutline(region, mainScreen);
    windows.showControlBar(region, mainScreen, {.elapsedText = QStringLiteral("00:00")}, {});
    OverrideRedirectWindow *outline = windows.outlineWindow();
    OverrideRedirectWindow *control = windows.controlBarWindow();
    ASSERT_NE(outline, nullptr);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(outline->level(), OverrideRedirectWindow::overlayLevel);
    EXPECT_EQ(outline->geometry(), mainScreen.frame);
    EXPECT_TRUE(outline->windowFlags() & Qt::WindowTransparentForInput);
    EXPECT_EQ(windows.outlineView()->regionInView(), region) << "the region minus the screen's origin";
    EXPECT_EQ(control->level(), OverrideRedirectWindow::barLevel);
    EXPECT_TRUE(control->windowFlags() & Qt::WindowDoesNotAcceptFocus);
    EXPECT_EQ(control->pos(), expectedPosition(*control, region));

    std::vector<std::uint32_t> expected{std::uint32_t(control->winId()), std::uint32_t(outline->winId())};
    EXPECT_EQ(windows.recordingExclusionWindowIDs(), expected);
    windows.notchWindowNumber = [] { return std::optional<std::uint32_t>(77); };
    EXPECT_EQ(windows.recordingExclusionWindowIDs(), expected) << "the notch counts only while it hosts the controls";

    windows.teardownRecordingUI();
    EXPECT_EQ(windows.outlineWindow(), nullptr);
    EXPECT_EQ(windows.controlBarWindow(), nullptr);
    EXPECT_TRUE(windows.recordingExclusionWindowIDs().empty());
    flushDeletes();
    EXPECT_EQ(QApplication::topLevelWidgets().size(), topLevelsBefore);
}

TEST_F(RecordingWindowsTest, TheOutlineOfARegionOnASecondScreenIsInThatScreensPoints)
{
    screens.all = {mainScreen, rightScreen};
    const QRectF region(1500, 100, 200, 150);
    windows.showOutline(region, rightScreen);
    EXPECT_EQ(windows.outlineWindow()->geometry(), rightScreen.frame);
    EXPECT_EQ(windows.outlineView()->regionInView(), QRectF(60, 100, 200, 150));
}

TEST_F(RecordingWindowsTest, TheNotchHostingTheControlsTakesTheControlBarsPlace)
{
    struct Case {
        bool notchHosts;
        std::optional<std::uint32_t> number;
        bool controlBar;
        std::vector<std::uint32_t> notchIds;
    };
    const Case cases[] = {
        {false, 42, true, {}},
        {true, 42, false, {42}},
        {true, 0, false, {}},
        {true, std::nullopt, false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.notchHosts << c.number.value_or(999));
        windows.setNotchControlsThisRecording(c.notchHosts);
        windows.notchWindowNumber = [number = c.number] { return number; };
        windows.showControlBar(QRectF(300, 400, 600, 300), mainScreen, {}, {});
        EXPECT_EQ(windows.controlBarWindow() != nullptr, c.controlBar);
        std::vector<std::uint32_t> expected;
        if (c.controlBar)
            expected.push_back(std::uint32_t(windows.controlBarWindow()->winId()));
        expected.insert(expected.end(), c.notchIds.begin(), c.notchIds.end());
        EXPECT_EQ(windows.recordingExclusionWindowIDs(), expected);
        windows.teardownRecordingUI();
    }
}

TEST_F(RecordingWindowsTest, ACountdownRemovesTheStartBarAloneAndTeardownsLetEverythingGo)
{
    windows.showStartBar({}, {}, QRectF(300, 400, 600, 300), mainScreen);
    windows.removeStartBar();
    EXPECT_EQ(windows.startBarWindow(), nullptr);
    flushDeletes();
    EXPECT_EQ(QApplication::topLevelWidgets().size(), topLevelsBefore);

    windows.showStartBar({}, {}, QRectF(300, 400, 600, 300), mainScreen);
    windows.teardownSelection();
    windows.showOutline(QRectF(300, 400, 600, 300), mainScreen);
    windows.showControlBar(QRectF(300, 400, 600, 300), mainScreen, {}, {});
    windows.teardownRecordingUI();
    flushDeletes();
    EXPECT_EQ(QApplication::topLevelWidgets().size(), topLevelsBefore);
}

TEST_F(RecordingWindowsTest, ACancelFromTheBarsOwnButtonEndsItSafely)
{
    windows.showStartBar({}, {.onCancel = [this] { windows.teardownSelection(); }}, QRectF(300, 400, 600, 300), mainScreen);
    windows.startBar()->cancelButton().click();
    EXPECT_EQ(windows.startBarWindow(), nullptr);
    flushDeletes();
    EXPECT_EQ(QApplication::topLevelWidgets().size(), topLevelsBefore);
}

TEST_F(RecordingWindowsTest, TheControlBarGrowsWhenTheTimeGainsADigit)
{
    const QRectF region(300, 400, 600, 300);
    RecordControlBar::State state{.elapsedText = QStringLiteral("99:59")};
    windows.showControlBar(region, mainScreen, state, {});
    OverrideRedirectWindow *window = windows.controlBarWindow();
    const int before = window->width();
    state.elapsedText = QStringLiteral("100:00");
    windows.setControlBarState(state);
    RecordControlBar *bar = windows.controlBar();
    EXPECT_GT(window->width(), before);
    EXPECT_EQ(window->size(), bar->sizeHint());
    EXPECT_EQ(window->pos(), expectedPosition(*window, region));
    const QLabel &time = bar->elapsed();
    EXPECT_GE(time.width(), time.sizeHint().width()) << "the time is not cut";
    EXPECT_LE(time.geometry().right(), bar->places()[2].left());
}

TEST_F(RecordingWindowsTest, AWholeScreenRegionPutsTheControlBarOnAnotherScreenOrSaysItIsRecorded)
{
    const QRectF whole(0, 0, 1440, 900);
    windows.showControlBar(whole, mainScreen, {}, {});
    OverrideRedirectWindow *window = windows.controlBarWindow();
    EXPECT_EQ(window->pos(), expectedPosition(*window, whole)) << "the last resort on its own screen";
    windows.setControlBarState({.elapsedText = QStringLiteral("100:00")});
    EXPECT_EQ(log.events().filter(QStringLiteral("control bar over the recorded region")),
              QStringList{"record: control bar over the recorded region"});
    windows.teardownRecordingUI();

    screens.all = {mainScreen, rightScreen};
    windows.showControlBar(whole, mainScreen, {}, {});
    window = windows.controlBarWindow();
    EXPECT_TRUE(rightScreen.visibleFrame.contains(window->geometry()));
    EXPECT_EQ(log.events().filter(QStringLiteral("control bar over the recorded region")).size(), 1);
}

TEST(ExclusionPlacementTest, ChoosesAPlaceOutsideTheRegion)
{
    using ExclusionPlacement::ScreenFrames;
    const QSizeF bar(300, 44);
    const ScreenFrames left{QRectF(0, 0, 720, 900), QRectF(0, 0, 720, 900)};
    const ScreenFrames right{QRectF(720, 0, 720, 900), QRectF(720, 0, 720, 900)};
    const ScreenFrames below{QRectF(0, -900, 720, 900), QRectF(0, -900, 720, 870)};
    struct Case {
        const char *name;
        QRectF region;
        QList<ScreenFrames> screens;
        QPointF origin;
        bool overRegion;
    };
    const Case cases[] = {
        {"below the region", QRectF(100, 300, 400, 300), {left, right}, CaptureBarLayout::origin(bar, QRectF(100, 300, 400, 300), left.visibleFrame), false},
        {"above: no room below", QRectF(100, 20, 400, 300), {left, right}, CaptureBarLayout::origin(bar, QRectF(100, 20, 400, 300), left.visibleFrame), false},
        {"the second screen", QRectF(0, 0, 720, 900), {left, right}, CaptureBarLayout::origin(bar, QRectF(0, 0, 720, 900), right.visibleFrame), false},
        {"the first screen the region does not reach", QRectF(0, 0, 730, 900), {left, right, below}, CaptureBarLayout::origin(bar, QRectF(0, 0, 730, 900), below.visibleFrame), false},
        {"no other screen", QRectF(0, 0, 720, 900), {left}, CaptureBarLayout::origin(bar, QRectF(0, 0, 720, 900), left.visibleFrame), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ExclusionPlacement::Placement placement = ExclusionPlacement::origin(bar, c.region, left.visibleFrame, c.screens);
        EXPECT_EQ(placement.origin, c.origin);
        EXPECT_EQ(placement.overRegion, c.overRegion);
        if (!c.overRegion) {
            EXPECT_FALSE(QRectF(placement.origin, bar).intersects(c.region));
        }
    }
}

TEST(RecordOutlineViewTest, NeverCoversTheRegion)
{
    const QSize screen(800, 600);
    struct Case {
        const char *name;
        QRectF region; // y-up
    };
    const Case cases[] = {
        {"centred", QRectF(200, 150, 400, 300)},     {"left edge", QRectF(0, 150, 400, 300)},
        {"right edge", QRectF(400, 150, 400, 300)}, {"bottom edge", QRectF(200, 0, 400, 300)},
        {"top edge", QRectF(200, 300, 400, 300)},   {"whole screen", QRectF(0, 0, 800, 600)},
        {"fractional", QRectF(200.5, 150.25, 399.5, 300.5)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RecordOutlineView view(c.region, screen);
        const QRectF inView = view.region();
        EXPECT_EQ(inView, CaptureSpace::widgetFromCanvas(c.region, 600));
        const QRect covered = inView.toAlignedRect();
        for (const bool composited : {true, false}) {
            view.setComposited(composited);
            EXPECT_TRUE(view.shape().intersected(covered).isEmpty()) << composited;
        }
        view.setComposited(true);
        const QImage drawn = Snapshot::of(view, QStringLiteral("record-outline-") + QString::fromLatin1(c.name).replace(' ', '-'));
        // Pixels the region covers only in part are outside the shape; the rest is painted clear.
        const QRect inside(QPoint(int(std::ceil(inView.left())), int(std::ceil(inView.top()))),
                           QPoint(int(std::floor(inView.right())) - 1, int(std::floor(inView.bottom())) - 1));
        for (int y = inside.top(); y <= inside.bottom(); y += 7) {
            for (int x = inside.left(); x <= inside.right(); x += 7)
                ASSERT_EQ(qAlpha(drawn.pixel(x, y)), 0) << x << "," << y;
        }
        if (c.region.width() < 800) {
            const QRect box = inView.toRect();
            const QPoint outside = box.left() > 10 ? QPoint(5, box.center().y()) : QPoint(795, box.center().y());
            EXPECT_NEAR(qAlpha(drawn.pixel(outside)), 51, 1) << "black at 0.2";
            EXPECT_EQ(qRed(drawn.pixel(outside)), 0);
        }
    }
}

TEST(RecordOutlineViewTest, StrokesTheAccentJustOutsideTheRegion)
{
    RecordOutlineView view(QRectF(200, 150, 400, 300), QSize(800, 600));
    const QImage drawn = Snapshot::of(view, QStringLiteral("record-outline-stroke"));
    // The region's left edge is at x = 200; the 1.5-wide stroke is centred 1.5 outside it.
    const QRgb ring = drawn.pixel(198, 300);
    EXPECT_GT(qAlpha(ring), 200);
    EXPECT_GT(qBlue(ring), qRed(ring));
    EXPECT_EQ(qAlpha(drawn.pixel(200, 300)), 0);

    view.setComposited(false);
    const QImage opaque = Snapshot::of(view, QStringLiteral("record-outline-opaque"));
    EXPECT_EQ(qAlpha(opaque.pixel(198, 300)), 255) << "without a compositor the ring is opaque";
    EXPECT_EQ(qAlpha(opaque.pixel(5, 5)), 0) << "and there is no dimming";
    EXPECT_TRUE(view.shape().contains(QPoint(198, 300)));
    EXPECT_FALSE(view.shape().contains(QPoint(5, 5)));
}
