#include "DAVev/Core/PermissionUI.h"
#include "DAVev/Screenshot/Recording/PreviewAudioMeter.h"
#include "tests/Screenshot/Recording/ScreenRecorderFixture.h"
#include "tests/Support/FakeApplicationActivation.h"
#include "tests/Support/FakeSystemPermissions.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>

namespace tavrix {
namespace {

using platform::CaptureOutputType;
using platform::FrameStatus;
using platform::MediaType;
using test::FakeCaptureStream;
using Reply = FakeCaptureStream::Reply;
using test::frameNs;
using test::ms;
using test::Outcome;
using test::ScreenRecorderTest;
using test::second;
using test::StopResult;

// --- Configuration -------------------------------------------------------------------------

struct RegionCase {
    const char *name;
    QRectF region;
    double scale;
    std::optional<QSize> out; // none: the start throws captureFailed
    QRectF source;
};

TEST_F(ScreenRecorderTest, RegionSizesFollowTheClippedPartInEvenPixels)
{
    const RegionCase cases[] = {
        {"fraction rounds then drops the odd pixel", QRectF(10, 10, 100.3, 50), 2, QSize(200, 100),
         QRectF(10, 10, 100.3, 50)},
        {"one and a half points", QRectF(10, 10, 1.5, 1.5), 2, QSize(2, 2), QRectF(10, 10, 1.5, 1.5)},
        {"clipped to one point", QRectF(1439, 10, 50, 50), 2, std::nullopt, {}},
        {"one point high", QRectF(10, 10, 50, 1), 2, std::nullopt, {}},
        {"reaches beyond the screen", QRectF(1340, 800, 300, 300), 2, QSize(200, 200), QRectF(1340, 800, 100, 100)},
        {"scale one, odd size", QRectF(0, 0, 101, 77), 1, QSize(100, 76), QRectF(0, 0, 101, 77)},
    };
    for (const RegionCase &c : cases) {
        SCOPED_TRACE(c.name);
        platform::Screens::Screen display = screen();
        display.devicePixelRatio = c.scale;
        sessionID = recorder.prepareForNewRecording();
        const int before = int(streams.created.size());
        Outcome &outcome = run(recorder.start(c.region, display, {}, path(QString::fromUtf8(c.name)), sessionID, {}));
        ASSERT_TRUE(outcome.done);
        if (!c.out) {
            ASSERT_TRUE(outcome.error());
            EXPECT_EQ(outcome.error()->captureError(), ScreenCaptureError::captureFailed);
            EXPECT_EQ(int(streams.created.size()), before);
            EXPECT_FALSE(QFile::exists(path(QString::fromUtf8(c.name))));
            continue;
        }
        ASSERT_FALSE(outcome.failure);
        EXPECT_EQ(QSize(stream().configuration.width, stream().configuration.height), *c.out);
        EXPECT_EQ(stream().configuration.sourceRect, c.source);
        EXPECT_EQ(*video().video, (platform::VideoSettings{c.out->width(), c.out->height()}));
        cancel();
    }
}

TEST_F(ScreenRecorderTest, WindowsNeedFourPixelsASide)
{
    const struct {
        double width;
        std::optional<int> pixels;
    } cases[] = {{1.5, std::nullopt}, {2, 4}, {100.3, 200}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.width);
        sessionID = recorder.prepareForNewRecording();
        Outcome &outcome =
            run(recorder.start(PickableWindow{7, QRectF(0, 0, c.width, 40)}, 2, {}, path(QString::number(c.width)), sessionID));
        if (!c.pixels) {
            ASSERT_TRUE(outcome.error());
            EXPECT_EQ(outcome.error()->captureError(), ScreenCaptureError::captureFailed);
            continue;
        }
        ASSERT_FALSE(outcome.failure);
        EXPECT_EQ(stream().configuration.width, *c.pixels);
        EXPECT_EQ(stream().filter.kind, platform::CaptureFilter::Kind::window);
        EXPECT_EQ(stream().filter.windowId, 7u);
        EXPECT_FALSE(stream().configuration.sourceRect);
        cancel();
    }
}

TEST_F(ScreenRecorderTest, StreamConfigurationAndLogLines)
{
    startRegion({true, false, 60, platform::MediaFileType::mov});
    const auto &config = stream().configuration;
    EXPECT_EQ(config.minimumFrameInterval, platform::MediaTime::fromRational(1, 60));
    EXPECT_TRUE(config.showsCursor);
    EXPECT_EQ(config.queueDepth, 6);
    EXPECT_TRUE(config.capturesAudio);
    EXPECT_FALSE(config.capturesMicrophone);
    EXPECT_EQ(stream().filter.excludedWindows, (std::vector<std::uint64_t>{1, 2}));
    EXPECT_EQ(stream().filter.screen.name, QStringLiteral("DP-1"));
    const QStringList events = log.events();
    ASSERT_EQ(events.size(), 2);
    EXPECT_TRUE(events[0].startsWith(QStringLiteral("record: config region=(100, 100, 400, 300) screen=(0, 0, 1440, 900) "
                                                    "display=DP-1 src=(100, 100, 400, 300) out=800x600 scale=2")));
    EXPECT_TRUE(events[0].endsWith(QStringLiteral(" exclude=[1, 2]")));
    EXPECT_EQ(events[1], QStringLiteral("record: started region 800x600 @60fps sys=true mic=false"));
    cancel();

    log.clear();
    startRegion({}, QRectF(0, 0, 10, 10), {});
    EXPECT_TRUE(log.events().value(0).endsWith(QStringLiteral(" exclude=[]")));
    cancel();

    log.clear();
    sessionID = recorder.prepareForNewRecording();
    run(recorder.start(PickableWindow{42, QRectF(5, 6, 300, 200)}, 2, {false, true, 30, platform::MediaFileType::mp4},
                       path(QStringLiteral("w.mp4")), sessionID));
    EXPECT_EQ(log.events(), (QStringList{QStringLiteral("record: config window=42 frame=(5, 6, 300, 200) out=600x400 scale=2"),
                                         QStringLiteral("record: started window 600x400 @30fps sys=false mic=true")}));
    EXPECT_EQ(writer().fileType, platform::MediaFileType::mp4);
}

TEST_F(ScreenRecorderTest, EachSourceGetsATrackOfItsOwnSystemAudioFirst)
{
    startRegion({false, false, 60, platform::MediaFileType::mov});
    ASSERT_EQ(writer().inputs.size(), 1u);
    EXPECT_TRUE(stream().hasOutput(CaptureOutputType::screen));
    EXPECT_FALSE(stream().hasOutput(CaptureOutputType::audio));
    cancel();

    startRegion({true, true, 60, platform::MediaFileType::mov});
    ASSERT_EQ(writer().inputs.size(), 3u);
    EXPECT_EQ(writer().inputs[0]->type, MediaType::video);
    for (int i : {1, 2}) {
        EXPECT_EQ(writer().inputs[i]->type, MediaType::audio);
        EXPECT_EQ(*writer().inputs[i]->audio, (platform::AudioSettings{2, 44'100, 128'000}));
    }
    for (const auto &input : writer().inputs)
        EXPECT_TRUE(input->realTime);
    frame(0);
    audio(1 * ms, CaptureOutputType::audio);
    audio(2 * ms, CaptureOutputType::microphone);
    EXPECT_EQ(writer().inputs[1]->times(), (std::vector<std::int64_t>{1 * ms}));
    EXPECT_EQ(writer().inputs[2]->times(), (std::vector<std::int64_t>{2 * ms}));
}

TEST_F(ScreenRecorderTest, RefusedAudioInputLeavesThatTrackOut)
{
    writers.prepare = [](test::FakeMediaWriter &w) { w.refused = {MediaType::audio}; };
    Outcome &outcome = startRegion({true, true, 60, platform::MediaFileType::mov});
    EXPECT_FALSE(outcome.failure);
    EXPECT_EQ(writer().inputs.size(), 1u);
}

// --- Start failures ------------------------------------------------------------------------

TEST_F(ScreenRecorderTest, RefusedVideoInputIsAStartFailureNamingTheEncoder)
{
    writers.prepare = [](test::FakeMediaWriter &w) { w.refused = {MediaType::video}; };
    Outcome &outcome = startRegion();
    ASSERT_TRUE(outcome.error());
    EXPECT_EQ(outcome.error()->kind(), RecordingStartError::Kind::platform);
    EXPECT_TRUE(outcome.error()->description().contains(QStringLiteral("libx264")));
    EXPECT_TRUE(streams.created.empty());
    EXPECT_EQ(writer().cancelCalls, 1);
    EXPECT_FALSE(QFile::exists(path()));
    EXPECT_EQ(stop().path, std::nullopt); // nothing was committed
    EXPECT_EQ(writer().finishCalls, 0);
}

TEST_F(ScreenRecorderTest, WriterThatCannotStartIsAStartFailure)
{
    writers.prepare = [](test::FakeMediaWriter &w) { w.failStart = true; };
    Outcome &outcome = startRegion({true, false, 60, platform::MediaFileType::mov});
    ASSERT_TRUE(outcome.error());
    EXPECT_EQ(outcome.error()->description(), QStringLiteral("No space left on device"));
    EXPECT_EQ(stream().startCalls, 0);
    EXPECT_FALSE(stream().hasOutput(CaptureOutputType::screen));
    EXPECT_FALSE(stream().hasOutput(CaptureOutputType::audio));
    EXPECT_EQ(writer().cancelCalls, 1);
    EXPECT_FALSE(QFile::exists(path()));
}

TEST_F(ScreenRecorderTest, WriterCreationErrorPassesOn)
{
    QFile existing(path());
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    Outcome &outcome = startRegion();
    ASSERT_TRUE(outcome.error());
    EXPECT_EQ(outcome.error()->kind(), RecordingStartError::Kind::platform);
    EXPECT_TRUE(QFile::exists(path())); // an earlier file is never replaced or removed
}

TEST_F(ScreenRecorderTest, FailedOutputUndoesTheStart)
{
    streams.prepare = [](FakeCaptureStream &s) { s.refusedOutputs = {CaptureOutputType::microphone}; };
    Outcome &outcome = startRegion({false, true, 60, platform::MediaFileType::mov});
    ASSERT_TRUE(outcome.error());
    EXPECT_EQ(outcome.error()->description(), QStringLiteral("no microphone"));
    EXPECT_FALSE(stream().hasOutput(CaptureOutputType::screen));
    EXPECT_FALSE(QFile::exists(path()));
}

TEST_F(ScreenRecorderTest, FailedCaptureStartUndoesEverythingAndPassesTheErrorOn)
{
    streams.prepare = [](FakeCaptureStream &s) { s.startReply = Reply::fail; };
    Outcome &outcome = startRegion({true, true, 60, platform::MediaFileType::mov});
    ASSERT_TRUE(outcome.error());
    EXPECT_EQ(outcome.error()->description(), QStringLiteral("the capture failed"));
    EXPECT_FALSE(stream().hasOutput(CaptureOutputType::screen));
    EXPECT_EQ(writer().cancelCalls, 1);
    EXPECT_FALSE(QFile::exists(path()));
    EXPECT_FALSE(log.events().join('\n').contains(QStringLiteral("started")));
}

// --- Session ids ---------------------------------------------------------------------------

TEST_F(ScreenRecorderTest, StaleStopAndCancelAnswerAtOnceAndLeaveTheTakeAlone)
{
    startRegion();
    frame(0);
    StopResult &stale = stop(sessionID + 7);
    EXPECT_EQ(stale.calls, 1);
    EXPECT_EQ(stale.path, std::nullopt);
    EXPECT_EQ(cancel(sessionID - 1), 1);
    EXPECT_EQ(writer().cancelCalls, 0);
    frame(frameNs);
    EXPECT_EQ(video().appended.size(), 2u);
    EXPECT_EQ(stop().path, path());
}

TEST_F(ScreenRecorderTest, StopRightAfterPrepareMakesTheStartThrowACancellation)
{
    sessionID = recorder.prepareForNewRecording();
    StopResult &result = stop();
    EXPECT_EQ(result.calls, 1);
    EXPECT_EQ(result.path, std::nullopt);
    Outcome &outcome = run(recorder.start(QRectF(0, 0, 100, 100), screen(), {}, path(), sessionID, {}));
    ASSERT_TRUE(outcome.error());
    EXPECT_EQ(outcome.error()->kind(), RecordingStartError::Kind::cancelled);
    EXPECT_TRUE(writers.created.empty());
}

TEST_F(ScreenRecorderTest, StopBeforeTheCommitMakesTheStartThrow)
{
    writers.prepare = [this](test::FakeMediaWriter &) { recorder.stop(sessionID, [](std::optional<QString>) {}); };
    Outcome &outcome = startRegion();
    ASSERT_TRUE(outcome.error());
    EXPECT_EQ(outcome.error()->kind(), RecordingStartError::Kind::cancelled);
    EXPECT_EQ(writer().cancelCalls, 1);
    EXPECT_FALSE(QFile::exists(path()));
}

TEST_F(ScreenRecorderTest, StopWhileTheCaptureStartsAbortsTheStart)
{
    streams.prepare = [](FakeCaptureStream &s) { s.startReply = Reply::hang; };
    Outcome &outcome = startRegion();
    EXPECT_FALSE(outcome.done);
    StopResult &result = stop();
    EXPECT_EQ(result.calls, 1);
    EXPECT_EQ(result.path, std::nullopt);
    EXPECT_TRUE(log.events().contains(QStringLiteral("record: stopped before any frame — cancelled writer")));

    stream().finishStart();
    scheduler.runPending();
    ASSERT_TRUE(outcome.done);
    EXPECT_FALSE(outcome.failure);
    EXPECT_TRUE(log.events().contains(QStringLiteral("record: start aborted — stop/cancel arrived during startup")));
    EXPECT_FALSE(log.events().join('\n').contains(QStringLiteral("started region")));
    EXPECT_GE(stream().stopCalls, 1);
    EXPECT_FALSE(stream().hasOutput(CaptureOutputType::screen));
    EXPECT_FALSE(QFile::exists(path()));
}

// --- Stop and cancel -----------------------------------------------------------------------

TEST_F(ScreenRecorderTest, NormalStopDeliversTheFile)
{
    startRegion();
    frame(0);
    frame(frameNs);
    StopResult &result = stop();
    EXPECT_EQ(result.calls, 1);
    EXPECT_EQ(result.path, path());
    EXPECT_TRUE(QFile::exists(path()));
    EXPECT_TRUE(video().finished);
    EXPECT_TRUE(log.events().contains(QStringLiteral("record: stopped status=2")));
    scheduler.advance(ScreenRecorder::watchdogSeconds + 1);
    EXPECT_EQ(result.calls, 1);
    EXPECT_TRUE(log.errors().isEmpty());
}

// A still screen sends one picture and then idle ticks: that picture lasts to the last tick.
TEST_F(ScreenRecorderTest, AStillScreensPictureLastsToTheLastTick)
{
    startRegion();
    frame(0, FrameStatus::idle); // before the first picture: no part of the movie
    frame(10 * ms);
    const std::int64_t last = stillScreen(10 * ms + frameNs, 10 * second);
    StopResult &result = stop();
    EXPECT_EQ(result.path, path());
    EXPECT_EQ(video().times(), (std::vector<std::int64_t>{10 * ms}));
    EXPECT_EQ(writer().sessionEnd, platform::MediaTime::fromNanoseconds(last + frameNs));
}

TEST_F(ScreenRecorderTest, StopBeforeAnyCompleteFrameDeletesTheFile)
{
    startRegion();
    frame(0, FrameStatus::idle);
    StopResult &result = stop();
    EXPECT_EQ(result.path, std::nullopt);
    EXPECT_FALSE(QFile::exists(path()));
    EXPECT_EQ(writer().cancelCalls, 1);
    EXPECT_TRUE(log.events().contains(QStringLiteral("record: stopped before any frame — cancelled writer")));
}

TEST_F(ScreenRecorderTest, WatchdogAnswersWithoutDeletingTheTake)
{
    writers.prepare = [](test::FakeMediaWriter &w) { w.finishLate = true; };
    startRegion();
    frame(0);
    StopResult &result = stop();
    EXPECT_EQ(result.calls, 0);
    scheduler.advance(ScreenRecorder::watchdogSeconds - 0.1);
    EXPECT_EQ(result.calls, 0);
    scheduler.advance(0.2);
    EXPECT_EQ(result.calls, 1);
    EXPECT_EQ(result.path, std::nullopt);
    EXPECT_EQ(log.errors(), QStringList{QStringLiteral("record: finalization timed out")});
    EXPECT_EQ(writer().cancelCalls, 0);
    EXPECT_TRUE(QFile::exists(path()));
    writer().completeFinish(); // the late finish changes nothing more
    scheduler.runPending();
    EXPECT_EQ(result.calls, 1);
}

TEST_F(ScreenRecorderTest, CaptureThatNeverStopsHoldsTheStopTwoSecondsAtMost)
{
    streams.prepare = [](FakeCaptureStream &s) { s.stopReply = Reply::hang; };
    startRegion();
    frame(0);
    StopResult &result = stop();
    EXPECT_EQ(result.calls, 0);
    scheduler.advance(ScreenRecorder::captureStopLimitSeconds);
    EXPECT_EQ(result.calls, 1);
    EXPECT_EQ(result.path, path());
    frame(frameNs); // late: the take is finished
    EXPECT_EQ(video().appended.size(), 1u);
    stream().finishStop();
    scheduler.runPending();
    EXPECT_EQ(result.calls, 1);
}

TEST_F(ScreenRecorderTest, CancelWithAHangingCaptureStillCompletes)
{
    streams.prepare = [](FakeCaptureStream &s) { s.stopReply = Reply::hang; };
    startRegion();
    int &calls = cancel();
    EXPECT_EQ(calls, 0);
    scheduler.advance(ScreenRecorder::captureStopLimitSeconds);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(QFile::exists(path()));
}

TEST_F(ScreenRecorderTest, EverySupersededStopCompletesOnceWithNone)
{
    const struct {
        const char *name;
        int supersede; // 0 second stop, 1 cancel, 2 new take
    } cases[] = {{"second stop", 0}, {"cancel", 1}, {"new take", 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        writers.prepare = [](test::FakeMediaWriter &w) { w.finishLate = true; };
        startRegion();
        frame(0);
        StopResult &first = stop();
        EXPECT_EQ(first.calls, 0);
        if (c.supersede == 0) {
            StopResult &second = stop();
            EXPECT_EQ(second.calls, 1);
            EXPECT_EQ(second.path, std::nullopt);
        } else if (c.supersede == 1) {
            EXPECT_EQ(cancel(), 1);
            EXPECT_FALSE(QFile::exists(path()));
            EXPECT_EQ(writer().cancelCalls, 1);
        } else {
            recorder.prepareForNewRecording();
            scheduler.runPending();
        }
        EXPECT_EQ(first.calls, 1);
        EXPECT_EQ(first.path, std::nullopt);
        writer().completeFinish();
        scheduler.advance(ScreenRecorder::watchdogSeconds + 1);
        EXPECT_EQ(first.calls, 1);
        QFile::remove(path());
    }
}

TEST_F(ScreenRecorderTest, CancelRemovesTheFileUnlessTheStopDeliveredIt)
{
    startRegion();
    frame(0);
    EXPECT_EQ(cancel(), 1);
    EXPECT_TRUE(log.events().contains(QStringLiteral("record: cancelled")));
    EXPECT_FALSE(QFile::exists(path()));

    log.clear();
    startRegion();
    frame(0);
    EXPECT_EQ(stop().path, path());
    EXPECT_EQ(cancel(), 1);
    EXPECT_TRUE(log.events().contains(QStringLiteral("record: cancelled")));
    EXPECT_TRUE(QFile::exists(path()));
}

TEST_F(ScreenRecorderTest, StreamStoppingByItselfIsReportedOnceUnlessAStopWasRequested)
{
    startRegion();
    frame(0);
    std::vector<QString> reports;
    recorder.onStopped = [&reports](const platform::MediaError &error) { reports.push_back(error.message); };
    stream().stopByItself(platform::MediaError{QStringLiteral("the window was closed")});
    scheduler.runPending();
    EXPECT_EQ(reports, (std::vector<QString>{QStringLiteral("the window was closed")}));
    EXPECT_EQ(log.errors(), QStringList{QStringLiteral("record: stream stopped: the window was closed")});
    EXPECT_EQ(stop().path, path()); // the owner's stop finalises what was written

    log.clear();
    streams.prepare = [](FakeCaptureStream &s) { s.stopReply = Reply::hang; };
    startRegion();
    frame(0);
    recorder.stop(sessionID, [](std::optional<QString>) {});
    stream().stopByItself(std::nullopt);
    scheduler.advance(3);
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_TRUE(log.errors().isEmpty());
}

// --- Sample path ---------------------------------------------------------------------------

TEST_F(ScreenRecorderTest, OnlyCompleteFramesStartTheSessionAndAreWritten)
{
    startRegion({true, false, 60, platform::MediaFileType::mov});
    audio(0);                                   // before the first frame: lost
    frame(5 * ms, FrameStatus::idle);           // no new picture
    auto missing = std::make_shared<platform::SampleBuffer>(*FakeCaptureStream::frame(6 * ms));
    missing->frameStatus.reset();
    stream().deliver(CaptureOutputType::screen, missing);
    EXPECT_FALSE(writer().sessionStart);
    frame(10 * ms);
    EXPECT_EQ(writer().sessionStart, platform::MediaTime::fromNanoseconds(10 * ms));
    frame(20 * ms, FrameStatus::idle);
    audio(12 * ms);
    auto notReady = std::make_shared<platform::SampleBuffer>(*FakeCaptureStream::frame(30 * ms));
    notReady->dataReady = false;
    stream().deliver(CaptureOutputType::screen, notReady);
    EXPECT_EQ(video().times(), (std::vector<std::int64_t>{10 * ms}));
    EXPECT_EQ(writer().input(MediaType::audio)->times(), (std::vector<std::int64_t>{12 * ms}));
}

TEST_F(ScreenRecorderTest, BusyInputDropsTheBuffer)
{
    startRegion();
    frame(0);
    video().ready = false;
    frame(frameNs);
    video().ready = true;
    frame(2 * frameNs);
    EXPECT_EQ(video().times(), (std::vector<std::int64_t>{0, 2 * frameNs}));
}

TEST_F(ScreenRecorderTest, AfterTheWriterFailsEveryBufferDropsAndTheStopSaysSo)
{
    startRegion({true, false, 60, platform::MediaFileType::mov});
    frame(0);
    writer().fail(QStringLiteral("disk full"));
    frame(frameNs);
    audio(1 * ms);
    EXPECT_EQ(video().appended.size(), 1u);
    EXPECT_TRUE(writer().input(MediaType::audio)->appended.empty());
    StopResult &result = stop();
    EXPECT_EQ(result.path, std::nullopt);
    EXPECT_TRUE(log.events().contains(QStringLiteral("record: stopped status=3")));
}

TEST_F(ScreenRecorderTest, BuffersAreNotCopiedUntilAPauseHappened)
{
    startRegion({true, false, 60, platform::MediaFileType::mov});
    auto first = FakeCaptureStream::frame(0);
    auto sound = FakeCaptureStream::audio(1 * ms, 441);
    stream().deliver(CaptureOutputType::screen, first);
    stream().deliver(CaptureOutputType::audio, sound);
    EXPECT_EQ(video().appended.at(0), first);
    EXPECT_EQ(writer().input(MediaType::audio)->appended.at(0), sound);
}

TEST_F(ScreenRecorderTest, PauseBeforeTheFirstFrameDoesNothing)
{
    startRegion();
    log.clear();
    recorder.pause();
    recorder.resume();
    frame(0);
    frame(frameNs);
    EXPECT_TRUE(log.events().isEmpty());
    EXPECT_EQ(video().times(), (std::vector<std::int64_t>{0, frameNs}));
}

TEST_F(ScreenRecorderTest, RepeatedPauseAndResumeLogOnceEach)
{
    startRegion();
    frame(0);
    log.clear();
    recorder.pause();
    recorder.pause();
    recorder.resume();
    recorder.resume();
    EXPECT_EQ(log.events(), (QStringList{QStringLiteral("record: pause"), QStringLiteral("record: resume")}));
}

// --- Idle ----------------------------------------------------------------------------------

int threadCount()
{
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

TEST(ScreenRecorderIdleTest, ConstructingRecorderAndMeterStartsNothing)
{
    test::ManualScheduler scheduler;
    test::FakeCaptureStreamFactory streams;
    test::FakeMediaWriterFactory writers;
    test::FakeSystemPermissions permissions;
    test::FakeApplicationActivation activation;
    PermissionUI permissionUI(scheduler, activation);
    const int before = threadCount();
    {
        ScreenRecorder recorder(streams, writers, scheduler);
        PreviewAudioMeter meter(streams, permissions, permissionUI, scheduler);
        EXPECT_EQ(threadCount(), before);
    }
    EXPECT_TRUE(streams.created.empty());
    EXPECT_TRUE(writers.created.empty());
    EXPECT_EQ(permissions.checks, 0);
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

} // namespace
} // namespace tavrix
