#include "tests/Screenshot/Recording/ScreenRecorderFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tavrix {
namespace {

using platform::CaptureOutputType;
using platform::MediaType;
using test::frameNs;
using test::ms;
using test::ScreenRecorderTest;
using test::second;

class PauseRetimingTest : public ScreenRecorderTest {
protected:
    // Frames every 1/60 s and 10 ms buffers on both audio tracks, in time order.
    void play(std::int64_t from, std::int64_t to)
    {
        std::vector<std::pair<std::int64_t, CaptureOutputType>> events;
        for (std::int64_t t = from; t < to; t += 10 * ms) {
            events.emplace_back(t, CaptureOutputType::audio);
            events.emplace_back(t + 3 * ms, CaptureOutputType::microphone);
        }
        for (std::int64_t t = from; t < to; t += frameNs)
            events.emplace_back(t, CaptureOutputType::screen);
        std::stable_sort(events.begin(), events.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        for (const auto &[t, type] : events) {
            if (type == CaptureOutputType::screen)
                frame(t);
            else
                audio(t, type);
        }
    }

    static void expectStrictlyIncreasing(const std::vector<std::int64_t> &times)
    {
        for (std::size_t i = 1; i < times.size(); ++i)
            ASSERT_LT(times[i - 1], times[i]) << "at " << i;
    }
    // The largest step between neighbouring output times: a frozen stretch shows here.
    static std::int64_t largestStep(const std::vector<std::int64_t> &times)
    {
        std::int64_t largest = 0;
        for (std::size_t i = 1; i < times.size(); ++i)
            largest = std::max(largest, times[i] - times[i - 1]);
        return largest;
    }
    std::int64_t end(MediaType type, int nth, std::int64_t length) const
    {
        return const_cast<PauseRetimingTest *>(this)->writer().input(type, nth)->times().back() + length;
    }
};

TEST_F(PauseRetimingTest, TenSecondPauseLeavesNoGapAndKeepsTracksAligned)
{
    startRegion({true, true, 60, platform::MediaFileType::mov});
    play(0, 2 * second);
    const std::int64_t writtenBeforePause = std::max(
        {end(MediaType::video, 0, frameNs), end(MediaType::audio, 0, 10 * ms), end(MediaType::audio, 1, 10 * ms)});
    recorder.pause();
    play(2 * second, 12 * second); // dropped, frames still move the last frame time
    recorder.resume();
    play(12 * second, 14 * second);
    stop();

    for (int track : {0, 1, 2}) {
        const auto times = writer().inputs[track]->times();
        SCOPED_TRACE(track);
        expectStrictlyIncreasing(times);
        EXPECT_LE(largestStep(times), 2 * frameNs);
    }
    const std::int64_t videoEnd = end(MediaType::video, 0, frameNs);
    const std::int64_t audioEnd = end(MediaType::audio, 0, 10 * ms);
    const std::int64_t micEnd = end(MediaType::audio, 1, 10 * ms);
    // The movie is shorter than the take by the span from the end of what was written before the
    // pause to the first buffer after it: about 4 s of 14.
    const std::int64_t lastFrame = writer().sessionStart->nanoseconds + 12 * second +
                                   (2 * second - 1) / frameNs * frameNs;
    EXPECT_EQ(videoEnd, lastFrame + frameNs - (12 * second - writtenBeforePause));
    EXPECT_NEAR(double(videoEnd), double(4 * second), double(40 * ms));
    EXPECT_NEAR(double(audioEnd), double(videoEnd), double(frameNs));
    EXPECT_NEAR(double(micEnd), double(videoEnd), double(frameNs));
    // The picture lasts as long as the sound.
    EXPECT_EQ(writer().sessionEnd, platform::MediaTime::fromNanoseconds(std::max({videoEnd, audioEnd, micEnd})));
}

// Without sound, idle ticks carry the take: the first after the resume closes the gap, so the
// still stretch after the resume stays in the movie and only the pause leaves it.
TEST_F(PauseRetimingTest, AStillScreenKeepsEverythingButThePause)
{
    startRegion();
    frame(0);
    const std::int64_t beforePause = stillScreen(frameNs, 2 * second) + frameNs;
    recorder.pause();
    stillScreen(2 * second, 5 * second);
    recorder.resume();
    stillScreen(5 * second, 7 * second);
    frame(7 * second); // the screen changes
    stop();
    const std::int64_t changed = beforePause + 2 * second;
    EXPECT_EQ(video().times(), (std::vector<std::int64_t>{0, changed}));
    EXPECT_EQ(writer().sessionEnd, platform::MediaTime::fromNanoseconds(changed + frameNs));
}

TEST_F(PauseRetimingTest, AStopWhilePausedEndsTheMovieWhereThePauseBegan)
{
    startRegion();
    frame(0);
    const std::int64_t beforePause = stillScreen(frameNs, 2 * second) + frameNs;
    recorder.pause();
    stillScreen(2 * second, 4 * second);
    stop();
    EXPECT_EQ(writer().sessionEnd, platform::MediaTime::fromNanoseconds(beforePause));
}

TEST_F(PauseRetimingTest, ResumeContinuesAfterEverythingWritten)
{
    startRegion({true, false, 60, platform::MediaFileType::mov});
    frame(0);
    audio(1 * ms);
    audio(11 * ms);  // audio written after the last frame ends at 21 ms
    recorder.pause();
    frame(5 * second); // a still screen: no complete frame for seconds
    recorder.resume();
    frame(6 * second);
    audio(6 * second + 1 * ms);
    EXPECT_EQ(video().times(), (std::vector<std::int64_t>{0, 21 * ms}));
    EXPECT_EQ(writer().input(MediaType::audio)->times(), (std::vector<std::int64_t>{1 * ms, 11 * ms, 22 * ms}));
}

TEST_F(PauseRetimingTest, VideoOnlyPauseNeverRepeatsATime)
{
    startRegion();
    frame(0);
    frame(frameNs);
    recorder.pause();
    recorder.resume();
    frame(3 * second);
    frame(3 * second + frameNs);
    EXPECT_EQ(video().times(), (std::vector<std::int64_t>{0, frameNs, 2 * frameNs, 3 * frameNs}));
}

TEST_F(PauseRetimingTest, TwoPausesAddTheirGaps)
{
    startRegion();
    frame(0);
    recorder.pause();
    recorder.resume();
    frame(1 * second); // closes a gap of 1 s - one frame
    recorder.pause();
    recorder.resume();
    frame(3 * second); // and one of 2 s - one frame
    EXPECT_EQ(video().times(), (std::vector<std::int64_t>{0, frameNs, 2 * frameNs}));
}

TEST_F(PauseRetimingTest, PauseInsideAnOpenGapKeepsTheFirstPause)
{
    startRegion();
    frame(0);
    recorder.pause();
    frame(2 * second);
    recorder.resume();
    recorder.pause(); // no buffer closed the first gap yet
    frame(4 * second);
    recorder.resume();
    frame(6 * second);
    EXPECT_EQ(video().times(), (std::vector<std::int64_t>{0, frameNs}));
}

TEST_F(PauseRetimingTest, LevelsComeForWrittenAudioOnly)
{
    std::vector<std::pair<bool, float>> levels;
    recorder.onLevel = [&levels](bool mic, float level) { levels.emplace_back(mic, level); };
    startRegion({true, true, 60, platform::MediaFileType::mov});
    audio(0, CaptureOutputType::audio, 0.01f); // before the first frame
    frame(1 * ms);
    audio(2 * ms, CaptureOutputType::audio, 0.01f);
    audio(3 * ms, CaptureOutputType::microphone, 0.0f);
    recorder.pause();
    audio(20 * ms, CaptureOutputType::microphone, 0.01f);
    recorder.resume();
    audio(40 * ms, CaptureOutputType::microphone, 0.01f);
    ASSERT_EQ(levels.size(), 3u);
    EXPECT_FALSE(levels[0].first);
    EXPECT_NEAR(levels[0].second, 0.24f, 1e-4f);
    EXPECT_TRUE(levels[1].first);
    EXPECT_EQ(levels[1].second, 0.0f);
    EXPECT_TRUE(levels[2].first);
    EXPECT_NEAR(levels[2].second, 0.24f, 1e-4f); // of the delivered buffer, not the retimed copy
}

} // namespace
} // namespace tavrix
