#include "DAVev/Core/DiagnosticsCenter.h"
#include "DAVev/Notch/NotchActivityController.h"
#include "DAVev/Notch/NotchGeometry.h"
#include "DAVev/Notch/NotchRecordingView.h"
#include "DAVev/Screenshot/Recording/RecordSession.h"
#include "tests/Notch/NotchRig.h"

#include <QAbstractButton>

#include <gtest/gtest.h>

using namespace tavrix;
using test::NotchRig;

namespace {

QString notchPhase()
{
    for (const auto &interaction : DiagnosticsCenter::shared().snapshot(false).interactions)
        if (interaction.id == QLatin1String("record.notch"))
            return interaction.phase;
    return {};
}

// The tab of a screen without a notch: 224 wide, `height` high, at the top centre of `frame`.
QRect tabOn(const QRect &frame, int height)
{
    return {frame.x() + frame.width() / 2 - 112, frame.y(), 224, height};
}

} // namespace

TEST(NotchActivityController, WithThePreferenceOffThereIsNoTabAndTheControlBarShows)
{
    NotchRig rig(false);
    rig.countdown();
    EXPECT_EQ(rig.notch.panel(), nullptr);
    rig.scheduler.advance(3);
    EXPECT_TRUE(rig.session.isRecording());
    EXPECT_EQ(rig.notch.panel(), nullptr);
    EXPECT_FALSE(rig.notch.lifecycle().isActive());
    EXPECT_NE(rig.session.windows().controlBarWindow(), nullptr);
}

TEST(NotchActivityController, ACountdownShowsTheTabThatStaysThroughTheTakeWithoutAControlBar)
{
    NotchRig rig;
    rig.countdown(3);
    ASSERT_NE(rig.notch.panel(), nullptr);
    EXPECT_TRUE(rig.notch.panel()->isVisible());
    EXPECT_EQ(rig.tab(), tabOn(rig.primary.frame, 36));
    EXPECT_EQ(notchPhase(), QStringLiteral("visible"));
    EXPECT_EQ(rig.notch.activeWindowNumber(), std::uint32_t(rig.notch.panel()->winId()));
    // The countdown's presentation: its cancel text in the right ear.
    EXPECT_TRUE(rig.notch.view()->earCancelButton().isVisible());

    // No expansion while counting down.
    rig.notch.hover(true);
    rig.scheduler.advance(0.5);
    EXPECT_FALSE(rig.notch.isExpanded());
    EXPECT_EQ(rig.tab().height(), 36);

    rig.scheduler.advance(2.6);
    rig.streams.last().deliver(platform::CaptureOutputType::screen, test::FakeCaptureStream::frame(0));
    rig.scheduler.runPending();
    ASSERT_TRUE(rig.session.isRecording());
    EXPECT_EQ(rig.session.windows().controlBarWindow(), nullptr);
    ASSERT_NE(rig.notch.panel(), nullptr);
    EXPECT_FALSE(rig.notch.view()->earCancelButton().isVisible());
    // The take leaves the tab out of its picture.
    const std::vector<std::uint32_t> excluded = rig.session.windows().recordingExclusionWindowIDs();
    EXPECT_NE(std::find(excluded.begin(), excluded.end(), *rig.notch.activeWindowNumber()), excluded.end());
}

TEST(NotchActivityController, APointerRestingAFifteenthOfASecondExpandsTheTabAndLeavingCollapsesIt)
{
    NotchRig rig;
    rig.recording();
    ASSERT_NE(rig.notch.panel(), nullptr);
    // A short pass does nothing.
    rig.notch.hover(true);
    rig.scheduler.advance(0.1);
    rig.notch.hover(false);
    rig.scheduler.advance(0.5);
    EXPECT_FALSE(rig.notch.isExpanded());
    EXPECT_EQ(rig.tab().height(), 36);

    rig.notch.hover(true);
    rig.scheduler.advance(NotchActivityController::hoverDelay);
    EXPECT_TRUE(rig.notch.isExpanded());
    rig.scheduler.advance(0.1);
    const int midway = rig.tab().height();
    EXPECT_GT(midway, 36);
    EXPECT_LT(midway, 210);
    EXPECT_EQ(rig.tab().top(), rig.primary.frame.top()) << "the top edge stays at the screen's top";
    rig.scheduler.advance(NotchActivityController::resizeDuration);
    EXPECT_EQ(rig.tab(), tabOn(rig.primary.frame, 210));
    EXPECT_EQ(rig.notch.view()->progress(), 1);
    EXPECT_TRUE(rig.notch.view()->stopButton().isVisible());

    rig.notch.hover(false);
    EXPECT_FALSE(rig.notch.isExpanded());
    rig.scheduler.advance(NotchActivityController::resizeDuration);
    EXPECT_EQ(rig.tab(), tabOn(rig.primary.frame, 36));
    EXPECT_FALSE(rig.notch.view()->stopButton().isVisible());
}

TEST(NotchActivityController, CancelEndsTheCountdownTheTakeOrTheSelection)
{
    {
        NotchRig rig;
        rig.countdown(3);
        rig.notch.cancel();
        rig.scheduler.runPending();
        EXPECT_FALSE(rig.session.isActive());
        EXPECT_EQ(rig.notch.panel(), nullptr);
        EXPECT_EQ(rig.session.countdown(), std::nullopt);
    }
    {
        NotchRig rig;
        rig.recording();
        rig.notch.cancel();
        rig.scheduler.runPending();
        EXPECT_FALSE(rig.session.isRecording());
        EXPECT_EQ(rig.editorPresents, 0) << "a cancelled take opens no editor";
        EXPECT_EQ(rig.notch.panel(), nullptr);
    }
    {
        NotchRig rig;
        rig.startBar();
        rig.notch.cancel();
        rig.scheduler.runPending();
        EXPECT_FALSE(rig.session.isActive());
    }
    {
        // A cancel under way is not cancelled again.
        NotchRig rig;
        rig.streams.prepare = [](test::FakeCaptureStream &stream) { stream.stopReply = test::FakeCaptureStream::Reply::hang; };
        rig.recording();
        rig.session.finishCancel();
        rig.scheduler.runPending();
        ASSERT_TRUE(rig.session.isCancelling());
        const std::size_t before = rig.log.events().size();
        rig.notch.cancel();
        EXPECT_TRUE(rig.session.isCancelling());
        EXPECT_EQ(rig.log.events().size(), before);
    }
}

TEST(NotchActivityController, TheRedStopCircleEndsTheTakeAndTheEndClosesTheTabThenDropsThePendingExpansion)
{
    NotchRig rig;
    rig.recording();
    rig.notch.hover(true);
    rig.scheduler.advance(NotchActivityController::hoverDelay + NotchActivityController::resizeDuration);
    ASSERT_TRUE(rig.notch.isExpanded());
    rig.notch.hover(false);
    rig.notch.hover(true); // pending again when the take ends
    rig.notch.view()->stopButton().click();
    EXPECT_EQ(rig.editorPresents, 1);
    EXPECT_NE(rig.notch.panel(), nullptr) << "the tab goes on a later turn";
    rig.scheduler.runPending();
    EXPECT_EQ(rig.notch.panel(), nullptr);
    EXPECT_EQ(rig.notch.activeWindowNumber(), std::nullopt);
    EXPECT_FALSE(rig.notch.lifecycle().isActive());
    EXPECT_FALSE(rig.notch.isExpanded());
    EXPECT_TRUE(rig.log.events().contains(QStringLiteral("lifecycle: record.notch ended: hidden")))
        << rig.log.events().join('\n').toStdString();
    rig.scheduler.advance(1);
    EXPECT_EQ(rig.notch.panel(), nullptr);
}

TEST(NotchActivityController, ATabOverTheRecordedRegionMovesToAScreenTheRegionMissesOrSaysSoOnce)
{
    const auto wholeScreen = [](const NotchRig &rig) { return QRectF(QPointF(), QSizeF(rig.primary.frame.size())); };
    {
        NotchRig rig;
        rig.recording(wholeScreen(rig));
        EXPECT_EQ(rig.tab(), tabOn(rig.primary.frame, 36));
        rig.notch.hover(true);
        rig.scheduler.advance(1);
        EXPECT_EQ(rig.log.events().count(QStringLiteral("record: notch tab over the recorded region")), 1);
    }
    NotchRig rig;
    const QRect right(rig.primary.frame.topRight() + QPoint(1, 0), QSize(1280, 720));
    rig.screens.all << platform::Screens::Screen{right, right, QStringLiteral("right"), 1};
    rig.recording(wholeScreen(rig));
    EXPECT_EQ(rig.tab(), tabOn(right, 36));
    EXPECT_FALSE(rig.log.events().contains(QStringLiteral("record: notch tab over the recorded region")));
}

TEST(NotchActivityController, NothingIsLeftRunningAfterATake)
{
    NotchRig rig;
    rig.recording();
    rig.notch.hover(true);
    rig.scheduler.advance(0.3);
    rig.session.stop();
    rig.scheduler.runPending();
    for (const auto &stream : rig.streams.created)
        stream->finishStop();
    rig.scheduler.runPending();
    EXPECT_EQ(rig.notch.panel(), nullptr);
    EXPECT_EQ(rig.scheduler.pendingCount(), 0u);
}
