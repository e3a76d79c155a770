#include "DAVev/Screenshot/Recording/ScreenRecorder.h"
#include "Platform/Media/FFmpegMediaWriterFactory.h"

#include "tests/Media/MovieProbe.h"
#include "tests/Media/RecordingFixtures.h"
#include "tests/Screenshot/Recording/CountedCapture.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/PaintedWindow.h"
#include "tests/Support/TestCompositor.h"
#include "tests/Support/TestHome.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <mutex>
#include <sys/stat.h>

namespace tavrix {
namespace {

using platform::CaptureOutputType;
using platform::FrameStatus;
using platform::MediaTime;
using test::CountedStreams;
using test::Delivered;
using test::MainThread;
using test::PaintedWindow;
using test::settle;

QImage solid(QSize size, QRgb colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

double seconds(MediaTime time)
{
    return double(time.nanoseconds) / 1e9;
}

class ScreenRecorderMediaTest : public ::testing::TestWithParam<bool> {
protected:
    static platform::Screens::Screen screen() { return {QRect(0, 0, 1440, 900), QRect(0, 0, 1440, 900), QString(), 1.0}; }
    static QString path(const QString &name) { return test::TestHome::path() + "/" + name; }

    // Runs a start to its end; false when it threw.
    bool started(QCoro::Task<void> start)
    {
        std::exception_ptr failure;
        bool done = false;
        QCoro::Task<void> running = settle(std::move(start), &failure, &done);
        mainThread.runUntil([&] { return done; });
        return !failure;
    }

    // A take of the screen's region at (100, 100), where the tests put their window.
    bool startRegionWithSound(QSize size, const QString &file)
    {
        const ScreenRecorder::Options options{true, true, 60, platform::MediaFileType::mov};
        return started(recorder.start(QRectF(QPointF(100, 100), size), screen(), options, file, sessionID, {}));
    }

    // Shows a new picture `frames` times, each time until the stream has delivered it.
    void animate(PaintedWindow &window, QSize size, int frames)
    {
        for (int i = 0; i < frames; ++i) {
            const int seen = delivered.completeFrames();
            window.paint(solid(size, qRgb(200, (m_shade += 5) % 256, 30)));
            mainThread.runUntil([&] { return delivered.completeFrames() > seen; });
        }
    }

    std::optional<QString> stop()
    {
        std::optional<QString> file;
        bool done = false;
        recorder.stop(sessionID, [&](std::optional<QString> path) {
            file = path;
            done = true;
        });
        mainThread.runUntil([&] { return done; });
        return file;
    }

    void SetUp() override
    {
        // Every take runs once on the bare server and once under xcompmgr.
        if (GetParam()) {
            ASSERT_TRUE(compositor.start()) << "xcompmgr did not take the display";
        }
    }

    test::TestCompositor compositor;
    test::LogCapture log;
    MainThread mainThread;
    Delivered delivered;
    CountedStreams streams{delivered, mainThread};
    platform::FFmpegMediaWriterFactory writers;
    ScreenRecorder recorder{streams, writers, mainThread};
    std::uint64_t sessionID = recorder.prepareForNewRecording();

private:
    int m_shade = 0;
};

// A region of an animated window with the system audio and the microphone, through the recorder.
TEST_P(ScreenRecorderMediaTest, RecordsARegionWithBothSoundSourcesIntoAPlayableMovie)
{
    test::SinkTone sinkTone;
    test::TestMicrophone microphone;
    ASSERT_TRUE(microphone.isInPlace());
    const QSize size(320, 240);
    PaintedWindow window(QPoint(100, 100), solid(size, qRgb(200, 0, 30)));
    const QString file = path("region.mov");
    ASSERT_TRUE(startRegionWithSound(size, file));
    animate(window, size, 40);
    mainThread.runUntil([&] { return delivered.heard(50, 50); });
    ASSERT_EQ(stop(), file);

    EXPECT_TRUE(log.events().contains("record: started region 320x240 @60fps sys=true mic=true"));
    EXPECT_TRUE(log.events().contains("record: stopped status=2"));
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    const auto movie = test::readMovie(file);
    ASSERT_EQ(movie.tracks.size(), 3u);
    EXPECT_EQ(movie.tracks[0].codec, AV_CODEC_ID_H264);
    EXPECT_EQ(QSize(movie.tracks[0].width, movie.tracks[0].height), size);
    // The first written picture is the window's first or, when that came before the start
    // had finished, its second, which differs by 5 in green.
    EXPECT_LT(test::meanDifference(movie.tracks[0].firstPicture, solid(size, qRgb(200, 0, 30))), 4.0);
    for (size_t t = 1; t < 3; ++t)
        EXPECT_TRUE(test::isRecordedAac(movie.tracks[t])) << "track " << t;
    for (const auto &track : movie.tracks)
        EXPECT_TRUE(test::strictlyIncreasing(track.decodeTimes));
    using test::toneStrength;
    EXPECT_GT(toneStrength(movie.tracks[1].left, test::systemTone, 44100),
              10 * toneStrength(movie.tracks[1].left, test::microphoneTone, 44100));
    EXPECT_GT(toneStrength(movie.tracks[2].left, test::microphoneTone, 44100),
              10 * toneStrength(movie.tracks[2].left, test::systemTone, 44100));
}

// The paused stretch leaves the movie on every track alike: times keep rising, the sound tracks
// end where the sources ended relative to the last picture, within one AAC frame, and the last
// picture lasts at least as long as the sound.
TEST_P(ScreenRecorderMediaTest, APausedTakeKeepsItsTracksInStep)
{
    test::SinkTone sinkTone;
    test::TestMicrophone microphone;
    ASSERT_TRUE(microphone.isInPlace());
    const QSize size(160, 120);
    PaintedWindow window(QPoint(100, 100), solid(size, qRgb(200, 0, 30)));
    const QString file = path("paused.mov");
    ASSERT_TRUE(startRegionWithSound(size, file));
    animate(window, size, 30);
    recorder.pause();
    const MediaTime pausedFrom = delivered.frameEnd();
    // Long enough that the monitor's latency (up to 0.3 s here) cannot hide it.
    animate(window, size, 80);
    const MediaTime pausedUntil = delivered.frameEnd();
    recorder.resume();
    animate(window, size, 30);
    // 100 ms more of sound, so that the last picture has reached the writer before the stop.
    const int last = delivered.completeFrames();
    int systemSeen = 0, micSeen = 0;
    {
        std::lock_guard lock(delivered.mutex);
        systemSeen = delivered.audio;
        micSeen = delivered.microphone;
    }
    mainThread.runUntil([&] { return delivered.heard(systemSeen + 10, micSeen + 10); });
    ASSERT_EQ(delivered.completeFrames(), last) << "the window did not change";
    ASSERT_EQ(stop(), file);

    EXPECT_EQ(log.events().filter("record: pause").size(), 1);
    EXPECT_EQ(log.events().filter("record: resume").size(), 1);
    const auto movie = test::readMovie(file);
    ASSERT_EQ(movie.tracks.size(), 3u);
    for (const auto &track : movie.tracks)
        EXPECT_TRUE(test::strictlyIncreasing(track.decodeTimes));

    const double pausedSpan = seconds(pausedUntil - pausedFrom);
    const double takeSpan = seconds(delivered.tickEnd() - delivered.firstFrame);
    EXPECT_LT(movie.tracks[0].endSeconds(), takeSpan - pausedSpan / 2) << "the paused stretch is still in the movie";
    const test::MovieTrack &video = movie.tracks[0];
    const double lastPicture = double(video.decodeTimes.back()) * video.timeBase;
    for (int source : {1, 2}) {
        const double sourceLead = seconds(delivered.lastAudioEnd[source] - delivered.lastFrame);
        const double movieLead = movie.tracks[size_t(source)].endSeconds() - lastPicture;
        EXPECT_NEAR(movieLead, sourceLead, 0.023) << "track " << source;
    }
    // The sound comes later than the pictures and stops short of the last ticks by that much.
    const double soundEnd = std::max(movie.tracks[1].endSeconds(), movie.tracks[2].endSeconds());
    EXPECT_GT(video.endSeconds(), soundEnd - 0.023) << "the picture ends before the sound";
}

// A microphone that gives nothing for its first second and a half, as a source still waking
// may: its track keeps the sound where it came in the take, and lasts as long as the others.
TEST_P(ScreenRecorderMediaTest, AMicrophoneThatStartsLateKeepsItsSoundInStepWithThePicture)
{
    test::SinkTone sinkTone;
    test::TestMicrophone microphone;
    ASSERT_TRUE(microphone.isInPlace());
    ASSERT_EQ(QProcess::execute("pactl", {"suspend-source", "test_microphone", "1"}), 0);
    const QSize size(160, 120);
    PaintedWindow window(QPoint(100, 100), solid(size, qRgb(200, 0, 30)));
    const QString file = path("late.mov");
    ASSERT_TRUE(startRegionWithSound(size, file));
    animate(window, size, 90);
    const MediaTime woken = MediaTime::now();
    ASSERT_EQ(QProcess::execute("pactl", {"suspend-source", "test_microphone", "0"}), 0);
    animate(window, size, 90);
    int systemSeen = 0, micSeen = 0;
    {
        std::lock_guard lock(delivered.mutex);
        systemSeen = delivered.audio;
        micSeen = delivered.microphone;
    }
    mainThread.runUntil([&] { return delivered.heard(systemSeen + 10, micSeen + 10); });
    ASSERT_EQ(stop(), file);

    const auto movie = test::readMovie(file);
    ASSERT_EQ(movie.tracks.size(), 3u);
    const test::MovieTrack &mic = movie.tracks[2];
    ASSERT_FALSE(mic.left.empty());
    const auto heard = std::find_if(mic.left.begin(), mic.left.end(), [](float sample) { return std::abs(sample) > 0.05f; });
    ASSERT_NE(heard, mic.left.end()) << "the microphone's tone is not in its track";
    const double toneAt = double(mic.decodeTimes.front()) * mic.timeBase + double(heard - mic.left.begin()) / 44100;
    const double wokenAt = seconds(woken - delivered.firstFrame);
    // The tone comes in after the sound server's own latency, which grows under load (0.32 s
    // beside the whole suite); a track not placed at its time would have it 1.5 s early.
    EXPECT_GE(toneAt, wokenAt - 0.1) << "the microphone's sound comes before it was made";
    EXPECT_LE(toneAt, wokenAt + 0.75) << "the microphone's sound is out of step with the picture";
    EXPECT_NEAR(mic.endSeconds(), movie.tracks[1].endSeconds(), 0.1) << "the microphone's track ends early";
}

// One window, video only; a normal stop hands back the file, and it plays.
TEST_P(ScreenRecorderMediaTest, RecordsOneWindowAndStopsWithAPlayableFile)
{
    const QSize size(200, 100);
    PaintedWindow window(QPoint(300, 200), solid(size, qRgb(200, 0, 30)));
    const QString file = path("window.mp4");

    ASSERT_TRUE(started(recorder.start(PickableWindow{window.id(), QRectF(QPointF(300, 200), size)}, 1.0,
                                       {false, false, 30, platform::MediaFileType::mp4}, file, sessionID)));
    animate(window, size, 20);
    ASSERT_EQ(stop(), file);

    EXPECT_TRUE(log.events().contains("record: started window 200x100 @30fps sys=false mic=false"));
    const auto movie = test::readMovie(file);
    ASSERT_TRUE(movie.opened);
    ASSERT_EQ(movie.tracks.size(), 1u);
    EXPECT_EQ(movie.tracks[0].codec, AV_CODEC_ID_H264);
    EXPECT_EQ(QSize(movie.tracks[0].width, movie.tracks[0].height), size);
    EXPECT_TRUE(test::strictlyIncreasing(movie.tracks[0].decodeTimes));
    EXPECT_GE(movie.tracks[0].decodeTimes.size(), 10u);
    EXPECT_LT(test::meanDifference(movie.tracks[0].firstPicture, solid(size, qRgb(200, 0, 30))), 4.0);
}

INSTANTIATE_TEST_SUITE_P(Compositing, ScreenRecorderMediaTest, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "UnderXcompmgr" : "Plain"; });

} // namespace
} // namespace tavrix
