#include "DAVev/Notch/NotchActivityController.h"
#include "DAVev/Notch/NotchRecordingView.h"
#include "tests/Notch/NotchRig.h"
#include "tests/Support/ChosenLanguage.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEnterEvent>

#include <gtest/gtest.h>

#include <cmath>

using namespace tavrix;
using test::NotchRig;

namespace {

// The tab open to `height` points, the view laid out at that height.
NotchRecordingView &openedTo(NotchRig &rig, int height)
{
    NotchRecordingView &view = *rig.notch.view();
    view.resize(view.width(), height);
    return view;
}

} // namespace

TEST(NotchRecordingView, TheControlAreaFadesInWithTheHeight)
{
    NotchRig rig;
    rig.recording();
    NotchRecordingView &view = *rig.notch.view();
    EXPECT_EQ(view.progress(), 0);
    for (QAbstractButton *button : {&view.cancelButton(), &view.pauseButton(), &view.stopButton()})
        EXPECT_FALSE(button->isVisible()) << "nothing to click while closed";
    EXPECT_DOUBLE_EQ(openedTo(rig, 123).progress(), 0.5);
    EXPECT_TRUE(view.stopButton().isVisible());
    EXPECT_EQ(openedTo(rig, 210).progress(), 1);
    // Left to right, in one row, at their diameters.
    const QList<QAbstractButton *> row{&view.cancelButton(), &view.pauseButton(), &view.stopButton()};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(row[i]->width(), int(std::ceil(NotchRecordingView::circleSizes[std::size_t(i)] * NotchRecordingView::hoverScale)));
        EXPECT_NEAR(QRectF(row[i]->geometry()).center().y(), QRectF(row[0]->geometry()).center().y(), 0.5);
        if (i > 0) {
            EXPECT_LT(row[i - 1]->geometry().right(), row[i]->geometry().left());
        }
    }
    EXPECT_LE(view.stopButton().geometry().bottom(), 210 - 16 + 2);
}

TEST(NotchRecordingView, PausedTheDotIsStillAndDimmedAndTheMiddleButtonResumes)
{
    const test::ChosenLanguage chinese(QStringLiteral("zh-Hans"));
    NotchRig rig;
    rig.recording();
    NotchRecordingView &view = openedTo(rig, 210);
    EXPECT_EQ(view.pauseSymbol(), QStringLiteral("pause.fill"));
    EXPECT_EQ(view.pauseButton().accessibleName(), QStringLiteral("暂停"));
    EXPECT_EQ(view.stopButton().accessibleName(), QStringLiteral("停止"));
    EXPECT_EQ(view.cancelButton().accessibleName(), QStringLiteral("取消"));
    EXPECT_TRUE(view.dotPulses());
    EXPECT_TRUE(view.timelineRunning());

    view.pauseButton().click();
    ASSERT_TRUE(rig.session.isPaused());
    EXPECT_EQ(view.pauseSymbol(), QStringLiteral("play.fill"));
    EXPECT_EQ(view.pauseButton().accessibleName(), QStringLiteral("继续录制"));
    EXPECT_EQ(view.dotOpacity(), 0.5);
    EXPECT_FALSE(view.dotPulses());
    EXPECT_FALSE(view.timelineRunning());
    EXPECT_EQ(view.level(), 0.f);
    rig.scheduler.advance(NotchRecordingView::meterDuration);
    EXPECT_EQ(view.meterHeights(), (QList<double>{7, 14 * 0.35, 14 * 0.6}));
    for (const double height : view.waveformHeights())
        EXPECT_EQ(height, 3);
    view.pauseButton().click();
    EXPECT_EQ(view.pauseButton().accessibleName(), QStringLiteral("暂停"));
}

TEST(NotchRecordingView, ThePauseButtonIsNamedInTheChosenLanguage)
{
    const test::ChosenLanguage english(QStringLiteral("en"));
    NotchRig rig;
    rig.recording();
    NotchRecordingView &view = *rig.notch.view();
    EXPECT_EQ(view.pauseButton().accessibleName(), QStringLiteral("Pause"));
    rig.session.togglePause();
    EXPECT_EQ(view.pauseButton().accessibleName(), QStringLiteral("Resume Recording"));
}

TEST(NotchRecordingView, EachCountdownNumberRollsInAsTheLastOneLeaves)
{
    NotchRig rig;
    rig.countdown(3);
    NotchRecordingView &view = *rig.notch.view();
    EXPECT_FALSE(view.countdownRolling()) << "the first number is simply there";
    rig.scheduler.advance(1);
    ASSERT_EQ(rig.session.countdown(), 2);
    EXPECT_TRUE(view.countdownRolling());
    rig.scheduler.advance(NotchRecordingView::countDuration);
    EXPECT_FALSE(view.countdownRolling());
}

TEST(NotchRecordingView, ReducedMotionStopsThePulseAndTheTimeline)
{
    NotchRig rig;
    rig.reduceMotion = true;
    rig.recording();
    NotchRecordingView &view = openedTo(rig, 210);
    EXPECT_FALSE(view.dotPulses());
    EXPECT_FALSE(view.timelineRunning());
    EXPECT_EQ(view.dotOpacity(), 1);
    const QList<double> before = view.waveformHeights();
    rig.scheduler.advance(0.5);
    EXPECT_EQ(view.waveformHeights(), before) << "the bars change only with the level";
}

TEST(NotchRecordingView, TheDotBreathesAndTheWaveformMovesOnlyWhileOpen)
{
    NotchRig rig;
    rig.recording();
    NotchRecordingView &view = *rig.notch.view();
    EXPECT_FALSE(view.timelineRunning()) << "closed";
    QList<double> opacities;
    for (double t = 0; t < 2 * NotchRecordingView::pulseDuration; t += NotchRecordingView::frameInterval) {
        opacities << view.dotOpacity();
        rig.scheduler.advance(NotchRecordingView::frameInterval);
    }
    EXPECT_NEAR(*std::min_element(opacities.begin(), opacities.end()), 0.5, 0.01);
    EXPECT_NEAR(*std::max_element(opacities.begin(), opacities.end()), 1, 0.01);
    openedTo(rig, 210);
    EXPECT_TRUE(view.timelineRunning());
    const QList<double> before = view.waveformHeights();
    rig.scheduler.advance(NotchRecordingView::frameInterval);
    const QList<double> moved = view.waveformHeights();
    EXPECT_NE(moved, before);
    openedTo(rig, 36);
    rig.scheduler.advance(NotchRecordingView::frameInterval * 3);
    EXPECT_EQ(view.waveformHeights(), moved) << "closed, the waveform stands still";
}

TEST(NotchRecordingView, ACircleButtonGrowsUnderThePointer)
{
    NotchRig rig;
    rig.recording();
    NotchRecordingView &view = openedTo(rig, 210);
    QAbstractButton &stop = view.stopButton();
    EXPECT_EQ(view.scaleOf(stop), 1);
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&stop, &enter);
    rig.scheduler.advance(NotchRecordingView::hoverDuration / 2);
    EXPECT_GT(view.scaleOf(stop), 1);
    EXPECT_LT(view.scaleOf(stop), NotchRecordingView::hoverScale);
    rig.scheduler.advance(NotchRecordingView::hoverDuration);
    EXPECT_DOUBLE_EQ(view.scaleOf(stop), NotchRecordingView::hoverScale);
    EXPECT_EQ(view.scaleOf(view.pauseButton()), 1);
}
