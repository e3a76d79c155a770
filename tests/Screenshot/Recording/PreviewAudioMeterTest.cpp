#include "DAVev/Core/PermissionUI.h"
#include "DAVev/Screenshot/Recording/PreviewAudioMeter.h"
#include "tests/Support/FakeApplicationActivation.h"
#include "tests/Support/FakeCaptureStream.h"
#include "tests/Support/FakeSystemPermissions.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ManualScheduler.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

namespace tavrix {
namespace {

using platform::AuthorizationStatus;
using platform::CaptureOutputType;
using test::FakeCaptureStream;
using Reply = FakeCaptureStream::Reply;

class PreviewAudioMeterTest : public ::testing::Test {
public: // the case table's lambdas act on the fixture
    PreviewAudioMeterTest()
    {
        meter.onSystem = [this](float level) { systemLevels.push_back(level); };
        meter.onMic = [this](float level) { micLevels.push_back(level); };
        permissions.microphone = AuthorizationStatus::authorized;
    }

    platform::Screens::Screen display() { return {QRect(0, 0, 1440, 900), QRect(0, 0, 1440, 900), "DP-1", 2}; }
    void deliver(FakeCaptureStream &stream, CaptureOutputType type, float value = 0.01f)
    {
        stream.deliver(type, FakeCaptureStream::audio(0, 441, value));
    }

    test::ManualScheduler scheduler;
    test::FakeCaptureStreamFactory streams;
    test::FakeSystemPermissions permissions;
    test::FakeApplicationActivation activation;
    PermissionUI permissionUI{scheduler, activation};
    test::LogCapture log;
    PreviewAudioMeter meter{streams, permissions, permissionUI, scheduler, platform::SerialQueue::Mode::synchronous};
    std::vector<float> systemLevels;
    std::vector<float> micLevels;
};

TEST_F(PreviewAudioMeterTest, MicrophoneLevelsReachTheMeter)
{
    meter.startMic();
    meter.startMic(); // the first is still asking the sound server
    EXPECT_TRUE(streams.created.empty()) << "the status is acted on when it arrives";
    scheduler.runPending();
    ASSERT_EQ(streams.created.size(), 1u);
    EXPECT_EQ(permissions.checks, 1);
    FakeCaptureStream &engine = streams.last();
    EXPECT_TRUE(engine.configuration.capturesMicrophone);
    EXPECT_FALSE(engine.configuration.capturesAudio);
    EXPECT_TRUE(engine.hasOutput(CaptureOutputType::microphone));
    EXPECT_FALSE(engine.hasOutput(CaptureOutputType::screen));
    deliver(engine, CaptureOutputType::microphone);
    scheduler.runPending();
    ASSERT_EQ(micLevels.size(), 1u);
    EXPECT_NEAR(micLevels[0], 0.24f, 1e-4f);

    meter.stopMic();
    EXPECT_TRUE(engine.removedOutputs.size() == 1 && engine.stopCalls == 1);
    meter.startMic();
    scheduler.runPending();
    EXPECT_EQ(streams.created.size(), 2u);
}

TEST_F(PreviewAudioMeterTest, LevelComputedBeforeStopMicIsDropped)
{
    meter.startMic();
    scheduler.runPending();
    deliver(streams.last(), CaptureOutputType::microphone); // computed, not yet on the main thread
    meter.stopMic();
    scheduler.runPending();
    EXPECT_TRUE(micLevels.empty());
}

TEST_F(PreviewAudioMeterTest, PromptStartsOnceAndTheAnswerDecides)
{
    permissions.microphone = AuthorizationStatus::notDetermined;
    meter.startMic();
    scheduler.runPending();
    meter.startMic(); // the prompt is open
    scheduler.runPending();
    ASSERT_EQ(permissions.microphoneRequests.size(), 1u);
    EXPECT_EQ(permissionUI.depth(), 1);
    EXPECT_TRUE(streams.created.empty());
    permissions.microphoneRequests[0](true);
    scheduler.runPending();
    EXPECT_EQ(permissionUI.depth(), 0);
    EXPECT_EQ(streams.created.size(), 1u);
    EXPECT_TRUE(log.errors().isEmpty());
}

TEST_F(PreviewAudioMeterTest, StopMicDuringThePromptOnlyEndsThePrompt)
{
    permissions.microphone = AuthorizationStatus::notDetermined;
    meter.startMic();
    scheduler.runPending();
    meter.stopMic();
    permissions.microphoneRequests.at(0)(true);
    scheduler.runPending();
    EXPECT_EQ(permissionUI.depth(), 0);
    EXPECT_TRUE(streams.created.empty());
    EXPECT_TRUE(log.errors().isEmpty());
}

TEST_F(PreviewAudioMeterTest, StopMicBeforeThePromptOpensAsksNothing)
{
    permissions.microphone = AuthorizationStatus::notDetermined;
    meter.startMic();
    meter.stopMic();
    scheduler.runPending();
    EXPECT_TRUE(permissions.microphoneRequests.empty());
    EXPECT_EQ(permissionUI.depth(), 0);
}

TEST_F(PreviewAudioMeterTest, AStopBeforeTheStatusArrivesStartsNothing)
{
    for (const AuthorizationStatus status : {AuthorizationStatus::authorized, AuthorizationStatus::notDetermined,
                                             AuthorizationStatus::denied}) {
        permissions.microphone = status;
        meter.startMic();
        meter.stopMic();
        scheduler.runPending();
        EXPECT_TRUE(streams.created.empty());
        EXPECT_TRUE(permissions.microphoneRequests.empty());
        EXPECT_TRUE(log.errors().isEmpty());
    }
}

TEST_F(PreviewAudioMeterTest, NoMicrophoneLeavesTheMeterOffQuietly)
{
    streams.prepare = [](FakeCaptureStream &s) { s.refusedOutputs = {CaptureOutputType::microphone}; };
    meter.startMic();
    scheduler.runPending();
    EXPECT_EQ(streams.last().startCalls, 0);
    EXPECT_TRUE(log.errors().isEmpty());
    streams.prepare = [](FakeCaptureStream &) {};
    meter.startMic(); // the meter stayed off, so a new start is taken
    scheduler.runPending();
    EXPECT_EQ(streams.created.size(), 2u);
}

TEST_F(PreviewAudioMeterTest, SystemStreamIsAudioOnly)
{
    meter.startSystem(display());
    meter.startSystem(display());
    ASSERT_EQ(streams.created.size(), 1u);
    FakeCaptureStream &stream = streams.last();
    EXPECT_TRUE(stream.configuration.capturesAudio);
    EXPECT_TRUE(stream.configuration.excludesCurrentProcessAudio);
    EXPECT_EQ(QSize(stream.configuration.width, stream.configuration.height), QSize(2, 2));
    EXPECT_EQ(stream.configuration.minimumFrameInterval, platform::MediaTime::fromNanoseconds(1'000'000'000));
    EXPECT_EQ(stream.configuration.queueDepth, 3);
    EXPECT_TRUE(stream.filter.excludedWindows.empty());
    EXPECT_TRUE(stream.hasOutput(CaptureOutputType::audio));
    EXPECT_FALSE(stream.hasOutput(CaptureOutputType::screen));
    EXPECT_EQ(stream.startCalls, 1);
    scheduler.runPending();
    deliver(stream, CaptureOutputType::audio);
    scheduler.runPending();
    ASSERT_EQ(systemLevels.size(), 1u);
    EXPECT_NEAR(systemLevels[0], 0.24f, 1e-4f);
}

TEST_F(PreviewAudioMeterTest, LateSystemLevelsAfterStopAreDropped)
{
    meter.startSystem(display());
    scheduler.runPending();
    FakeCaptureStream &stream = streams.last();
    deliver(stream, CaptureOutputType::audio); // on its way to the main thread
    meter.stopSystem();
    scheduler.runPending();
    EXPECT_TRUE(systemLevels.empty());
    EXPECT_EQ(stream.stopCalls, 1);
    EXPECT_FALSE(stream.hasOutput(CaptureOutputType::audio));
}

TEST_F(PreviewAudioMeterTest, StopBeforeTheCaptureStartedMakesTheStartStale)
{
    streams.prepare = [](FakeCaptureStream &s) {
        s.startReply = Reply::hang;
        s.stopReply = Reply::hang;
    };
    meter.startSystem(display());
    FakeCaptureStream &stream = streams.last();
    meter.stopSystem();
    scheduler.runPending();
    EXPECT_EQ(stream.stopCalls, 1);
    stream.finishStart();
    scheduler.runPending();
    EXPECT_EQ(stream.stopCalls, 2);
    EXPECT_TRUE(stream.hasOutput(CaptureOutputType::audio));
    stream.finishStop();
    scheduler.runPending();
    EXPECT_FALSE(stream.hasOutput(CaptureOutputType::audio));
    EXPECT_TRUE(log.errors().isEmpty());
    streams.prepare = [](FakeCaptureStream &) {};
    meter.startSystem(display());
    EXPECT_EQ(streams.created.size(), 2u);
}

TEST_F(PreviewAudioMeterTest, FailuresAreLoggedWithTheirTexts)
{
    const struct {
        const char *name;
        std::function<void(PreviewAudioMeterTest &)> act;
        QString line;
    } cases[] = {
        {"denied",
         [](PreviewAudioMeterTest &t) {
             t.permissions.microphone = AuthorizationStatus::denied;
             t.meter.startMic();
         },
         "record: microphone access denied"},
        {"refused at the prompt",
         [](PreviewAudioMeterTest &t) {
             t.permissions.microphone = AuthorizationStatus::notDetermined;
             t.meter.startMic();
             t.scheduler.runPending();
             t.permissions.microphoneRequests.at(0)(false);
         },
         "record: microphone access denied"},
        {"mic start fails",
         [](PreviewAudioMeterTest &t) {
             t.streams.prepare = [](FakeCaptureStream &s) { s.startReply = Reply::fail; };
             t.meter.startMic();
         },
         "record: mic preview failed: the capture failed"},
        {"system output refused",
         [](PreviewAudioMeterTest &t) {
             t.streams.prepare = [](FakeCaptureStream &s) { s.refusedOutputs = {CaptureOutputType::audio}; };
             t.meter.startSystem(t.display());
         },
         "record: system preview add output failed: no microphone"},
        {"system start fails",
         [](PreviewAudioMeterTest &t) {
             t.streams.prepare = [](FakeCaptureStream &s) { s.startReply = Reply::fail; };
             t.meter.startSystem(t.display());
         },
         "record: system preview failed: the capture failed"},
        {"system stream stops",
         [](PreviewAudioMeterTest &t) {
             t.meter.startSystem(t.display());
             t.scheduler.runPending();
             t.streams.last().stopByItself(platform::MediaError{QStringLiteral("server went away")});
         },
         "record: system preview stopped: server went away"},
        {"system stream stops without an error",
         [](PreviewAudioMeterTest &t) {
             t.meter.startSystem(t.display());
             t.scheduler.runPending();
             t.streams.last().stopByItself(std::nullopt);
         },
         "record: system preview stopped: ?"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        meter.stopMic();
        meter.stopSystem();
        scheduler.runPending();
        streams.prepare = [](FakeCaptureStream &) {};
        permissions.microphone = AuthorizationStatus::authorized;
        permissions.microphoneRequests.clear();
        log.clear();
        c.act(*this);
        scheduler.runPending();
        EXPECT_EQ(log.errors(), QStringList{c.line});
        // The source is off again: a new start makes a new stream.
        const std::size_t before = streams.created.size();
        streams.prepare = [](FakeCaptureStream &) {};
        permissions.microphone = AuthorizationStatus::authorized;
        if (QString::fromUtf8(c.name).startsWith(QStringLiteral("system")))
            meter.startSystem(display());
        else
            meter.startMic();
        scheduler.runPending();
        EXPECT_EQ(streams.created.size(), before + 1);
    }
}

TEST(PreviewAudioMeterThreads, AHungSoundServerDoesNotHoldTheCaller)
{
    test::ManualScheduler scheduler;
    test::FakeCaptureStreamFactory streams;
    test::FakeSystemPermissions permissions;
    permissions.microphone = AuthorizationStatus::authorized;
    // A sound server that answers only when the test lets it.
    std::promise<void> answer;
    std::shared_future<void> answered = answer.get_future().share();
    permissions.whileAskingMicrophone = [answered] { answered.wait(); };
    test::FakeApplicationActivation activation;
    PermissionUI permissionUI{scheduler, activation};
    PreviewAudioMeter meter{streams, permissions, permissionUI, scheduler, platform::SerialQueue::Mode::threaded};
    meter.startMic(); // returns while the server has not answered
    EXPECT_TRUE(streams.created.empty());
    answer.set_value();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (scheduler.pendingCount() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    scheduler.runPending();
    EXPECT_EQ(streams.created.size(), 1u);
    meter.stopMic();
}

} // namespace
} // namespace tavrix
