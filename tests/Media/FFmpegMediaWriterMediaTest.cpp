#include "Platform/Media/FFmpegMediaWriter.h"
#include "Platform/Capture/CaptureStream.h"
#include "Platform/Runtime/SerialQueue.h"

#include "MovieProbe.h"
#include "tests/Media/MovieFixtures.h"
#include "tests/Support/FileMode.h"
#include "tests/Support/TestHome.h"

#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <utility>
#include <future>
#include <thread>

using namespace tavrix::platform;
using tavrix::test::Movie;
using tavrix::test::readMovie;
using tavrix::test::appendAll;
using tavrix::test::finish;
using tavrix::test::frameBuffer;
using tavrix::test::moviePath;
using tavrix::test::second;
using tavrix::test::toneBuffer;

namespace {

constexpr int64_t origin = 5000 * second; // an arbitrary point on the monotonic clock

// A picture that differs from frame to frame, with colour blocks to compare after decoding.
QImage testPicture(int width, int height, int index)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(30, 60, 90));
    QPainter painter(&image);
    painter.fillRect(0, 0, width / 2, height / 2, QColor(220, 40, 40));
    painter.fillRect(width / 2, height / 2, width / 2, height / 2, QColor(40, 200, 80));
    painter.fillRect((index * 4) % width, height / 2, 16, 16, Qt::white);
    return image;
}

struct Writing {
    std::shared_ptr<MediaWriter> writer;
    std::shared_ptr<MediaWriterInput> video;
    std::vector<std::shared_ptr<MediaWriterInput>> audio;
    QStringList notices;
};

Writing startWriter(const QString &path, int width, int height, int audioTracks, MediaFileType type = MediaFileType::mov)
{
    Writing writing;
    auto made = FFmpegMediaWriter::create(path, type, [&notices = writing.notices](const QString &line) { notices << line; });
    writing.writer = std::get<std::shared_ptr<MediaWriter>>(made);
    writing.video = writing.writer->makeVideoInput({width, height});
    writing.writer->add(writing.video);
    for (int i = 0; i < audioTracks; ++i) {
        writing.audio.push_back(writing.writer->makeAudioInput({}));
        writing.writer->add(writing.audio.back());
    }
    EXPECT_TRUE(writing.writer->startWriting());
    writing.writer->startSession(MediaTime::fromNanoseconds(origin));
    return writing;
}


} // namespace

TEST(FFmpegMediaWriter, WritesH264AndOneAacTrackPerSource)
{
    const QString path = moviePath("take.mov");
    Writing writing = startWriter(path, 320, 240, 2);
    const QImage first = testPicture(320, 240, 0);
    for (int i = 0; i < 30; ++i)
        appendAll(*writing.video, frameBuffer(i == 0 ? first : testPicture(320, 240, i), origin + i * second / 30));
    for (int block = 0; block < 100; ++block) {
        const int64_t time = origin + int64_t(block) * 441 * second / 44100;
        appendAll(*writing.audio[0], toneBuffer(440, block * 441, 441, time));
        appendAll(*writing.audio[1], toneBuffer(880, block * 441, 441, time));
    }
    ASSERT_EQ(finish(*writing.writer), MediaWriterStatus::completed);
    EXPECT_EQ(tavrix::test::modeOf(path), 0600u);

    const Movie movie = readMovie(path);
    ASSERT_TRUE(movie.opened);
    ASSERT_EQ(movie.tracks.size(), 3u);
    EXPECT_EQ(movie.tracks[0].codec, AV_CODEC_ID_H264);
    EXPECT_EQ(movie.tracks[0].width, 320);
    EXPECT_EQ(movie.tracks[0].height, 240);
    EXPECT_EQ(movie.tracks[0].decodeTimes.size(), 30u);
    EXPECT_NEAR(movie.tracks[0].seconds, 1.0, 0.01);
    EXPECT_LT(tavrix::test::meanDifference(movie.tracks[0].firstPicture, first), 6.0);
    for (size_t t = 1; t < 3; ++t) {
        const auto &track = movie.tracks[t];
        EXPECT_EQ(track.codec, AV_CODEC_ID_AAC);
        EXPECT_EQ(track.sampleRate, 44100);
        EXPECT_EQ(track.channels, 2);
        EXPECT_NEAR(double(track.bitRate), 128000.0, 40000.0);
        EXPECT_NEAR(track.seconds, 1.0, 0.05);
    }
    for (const auto &track : movie.tracks) {
        EXPECT_TRUE(tavrix::test::strictlyIncreasing(track.decodeTimes));
        for (int64_t duration : track.durations)
            EXPECT_GT(duration, 0);
    }
    // Each track carries its own source only.
    using tavrix::test::toneStrength;
    EXPECT_GT(toneStrength(movie.tracks[1].left, 440, 44100), 100 * toneStrength(movie.tracks[1].left, 880, 44100));
    EXPECT_GT(toneStrength(movie.tracks[2].left, 880, 44100), 100 * toneStrength(movie.tracks[2].left, 440, 44100));
    EXPECT_TRUE(writing.notices.isEmpty());
}

// An idle stretch lengthens the picture before it; a time that does not advance is skipped
// (and said once), so the muxer never sees it.
TEST(FFmpegMediaWriter, FrameDurationsFollowTheTimesAndStaleTimesAreSkipped)
{
    const QString path = moviePath("idle.mp4");
    Writing writing = startWriter(path, 64, 48, 0, MediaFileType::mp4);
    const int64_t times[] = {0, second / 30, second / 30, second / 60, second, second + second / 30};
    for (int i = 0; i < 6; ++i)
        appendAll(*writing.video, frameBuffer(testPicture(64, 48, i), origin + times[i]));
    ASSERT_EQ(finish(*writing.writer), MediaWriterStatus::completed);
    EXPECT_EQ(writing.notices, QStringList{"writer skipped a frame whose time did not advance"});

    const Movie movie = readMovie(path);
    ASSERT_EQ(movie.tracks.size(), 1u);
    EXPECT_EQ(movie.tracks[0].decodeTimes.size(), 4u);
    EXPECT_TRUE(tavrix::test::strictlyIncreasing(movie.tracks[0].decodeTimes));
    EXPECT_NEAR(movie.tracks[0].seconds, 1.0 + 2.0 / 30, 0.01); // the last picture keeps its own duration
}

// A still screen sends no new pictures: the session's end holds the last one until then. An end
// before the picture's own changes nothing.
TEST(FFmpegMediaWriter, TheLastPictureLastsToTheSessionsEnd)
{
    struct Case {
        const char *file;
        int64_t end;
        double seconds;
    };
    const Case cases[] = {{"held.mov", 10 * second, 10.0}, {"held.mp4", 10 * second, 10.0},
                          {"own.mov", second + second / 60, 1.0 + 1.0 / 30}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = moviePath(c.file);
        Writing writing = startWriter(path, 64, 48, 0, QString(c.file).endsWith("mp4") ? MediaFileType::mp4 : MediaFileType::mov);
        appendAll(*writing.video, frameBuffer(testPicture(64, 48, 0), origin));
        appendAll(*writing.video, frameBuffer(testPicture(64, 48, 1), origin + second));
        writing.writer->endSession(MediaTime::fromNanoseconds(origin + c.end));
        ASSERT_EQ(finish(*writing.writer), MediaWriterStatus::completed);

        const Movie movie = readMovie(path);
        ASSERT_EQ(movie.tracks.size(), 1u);
        EXPECT_EQ(movie.tracks[0].pictures, 2);
        EXPECT_NEAR(movie.tracks[0].seconds, c.seconds, 0.001);
        EXPECT_NEAR(movie.tracks[0].endSeconds(), c.seconds, 0.001);
    }
}

// The live size is read from the file: while a still screen's encoder holds its one picture, the
// sound written so far is on disk within about a second, not kept back until the picture comes.
TEST(FFmpegMediaWriter, SoundReachesTheDiskWhileTheStillPictureWaitsInTheEncoder)
{
    const QString path = moviePath("still.mov");
    Writing writing = startWriter(path, 320, 240, 1);
    appendAll(*writing.video, frameBuffer(testPicture(320, 240, 0), origin));
    for (int block = 0; block * 1024 < 4 * 44100; ++block)
        appendAll(*writing.audio[0], toneBuffer(440, block * 1024, 1024, origin + int64_t(block) * 1024 * second / 44100));
    // About 3 of the 4 seconds of 128 kb/s sound.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (QFileInfo(path).size() < 32'000 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_GE(QFileInfo(path).size(), 32'000);
    ASSERT_EQ(finish(*writing.writer), MediaWriterStatus::completed);
    EXPECT_EQ(readMovie(path).tracks.size(), 2u);
}

// A gap in the sound is filled with silence and an overlap is cut, so the track keeps to its times.
TEST(FFmpegMediaWriter, AudioStaysSampleContinuousAcrossGapsAndOverlaps)
{
    const QString path = moviePath("gaps.mov");
    Writing writing = startWriter(path, 64, 48, 1);
    appendAll(*writing.video, frameBuffer(testPicture(64, 48, 0), origin, 2 * second));
    struct Block {
        int64_t time;
        int frames;
    };
    // 0.5 s, then a 0.5 s gap, then 0.5 s of which the first 0.25 s overlaps what was written.
    const Block blocks[] = {{0, 22050}, {second, 22050}, {second + second / 4, 22050}};
    for (const Block &block : blocks)
        appendAll(*writing.audio[0], toneBuffer(440, 0, block.frames, origin + block.time));
    ASSERT_EQ(finish(*writing.writer), MediaWriterStatus::completed);

    const Movie movie = readMovie(path);
    ASSERT_EQ(movie.tracks.size(), 2u);
    const auto &left = movie.tracks[1].left;
    EXPECT_NEAR(movie.tracks[1].seconds, 1.75, 0.05);
    auto loudness = [&left](double from, double to) {
        double sum = 0;
        const size_t a = size_t(from * 44100), b = std::min(left.size(), size_t(to * 44100));
        for (size_t i = a; i < b; ++i)
            sum += double(left[i]) * left[i];
        return b > a ? sum / double(b - a) : 0.0;
    };
    EXPECT_GT(loudness(0.1, 0.4), 0.05);
    EXPECT_LT(loudness(0.6, 0.9), 1e-4);
    EXPECT_GT(loudness(1.1, 1.6), 0.05);
}

TEST(FFmpegMediaWriter, RefusesTracksItCannotWrite)
{
    auto made = FFmpegMediaWriter::create(moviePath("refusals.mov"), MediaFileType::mov, {});
    auto writer = std::get<std::shared_ptr<MediaWriter>>(made);
    auto other = std::get<std::shared_ptr<MediaWriter>>(FFmpegMediaWriter::create(moviePath("other.mov"), MediaFileType::mov, {}));
    struct Case {
        const char *what;
        std::shared_ptr<MediaWriterInput> input;
        bool accepted;
    };
    const Case cases[] = {
        {"even video", writer->makeVideoInput({640, 360}), true},
        {"odd width", writer->makeVideoInput({641, 360}), false},
        {"no height", writer->makeVideoInput({640, 0}), false},
        {"stereo 44.1 kHz AAC", writer->makeAudioInput({}), true},
        {"48 kHz at 192 kbit/s", writer->makeAudioInput({2, 48000, 192000}), true},
        {"a rate AAC does not take", writer->makeAudioInput({2, 44056, 128000}), false},
        {"mono", writer->makeAudioInput({1, 44100, 128000}), false},
        {"another writer's input", other->makeVideoInput({640, 360}), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(writer->canAdd(*c.input), c.accepted) << c.what;

    writer->add(cases[0].input);
    EXPECT_FALSE(writer->canAdd(*writer->makeVideoInput({320, 240}))) << "a second video track";
    ASSERT_TRUE(writer->startWriting());
    EXPECT_FALSE(writer->canAdd(*writer->makeAudioInput({}))) << "after writing started";
    EXPECT_FALSE(writer->startWriting());
    writer->cancelWriting();
    other->cancelWriting();
    EXPECT_EQ(writer->status(), MediaWriterStatus::cancelled);
}

// An existing file is never replaced: a name collision keeps the earlier take.
TEST(FFmpegMediaWriter, AnExistingFileIsAnError)
{
    const QString path = moviePath("earlier.mov");
    QFile earlier(path);
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("earlier take");
    earlier.close();

    auto made = FFmpegMediaWriter::create(path, MediaFileType::mov, {});
    ASSERT_TRUE(std::holds_alternative<MediaError>(made));
    EXPECT_TRUE(std::get<MediaError>(made).message.contains(path));
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    EXPECT_EQ(earlier.readAll(), QByteArray("earlier take"));
}

TEST(FFmpegMediaWriter, CancellingStopsWritingAndLeavesTheFileToTheCaller)
{
    const QString path = moviePath("cancelled.mov");
    Writing writing = startWriter(path, 64, 48, 1);
    appendAll(*writing.video, frameBuffer(testPicture(64, 48, 0), origin));
    writing.writer->cancelWriting();
    EXPECT_EQ(writing.writer->status(), MediaWriterStatus::cancelled);
    EXPECT_FALSE(writing.video->isReadyForMoreMediaData());
    EXPECT_FALSE(writing.video->append(frameBuffer(testPicture(64, 48, 1), origin + second)));
    EXPECT_TRUE(QFile::exists(path));
}

// Before the session starts there is no movie time to write at.
TEST(FFmpegMediaWriter, BuffersBeforeTheSessionAreNotTaken)
{
    auto made = FFmpegMediaWriter::create(moviePath("early.mov"), MediaFileType::mov, {});
    auto writer = std::get<std::shared_ptr<MediaWriter>>(made);
    auto video = writer->makeVideoInput({64, 48});
    writer->add(video);
    EXPECT_FALSE(video->append(frameBuffer(testPicture(64, 48, 0), origin))) << "before writing";
    ASSERT_TRUE(writer->startWriting());
    EXPECT_FALSE(video->append(frameBuffer(testPicture(64, 48, 0), origin))) << "before the session";
    writer->cancelWriting();
}

// While the encoder is busy the video input takes every frame the capture stream can lend it
// (its queue depth), so a frame is never refused while the stream still has one to grab into.
TEST(FFmpegMediaWriter, TheVideoQueueHoldsTheCaptureStreamsWholePool)
{
    Writing writing = startWriter(moviePath("queue.mov"), 64, 48, 0);
    // The first frame's pixels are let go on the encoding thread, which waits there until the
    // test has filled the queue (a frame refused here is let go on this thread, which goes on).
    std::promise<void> encoderHeld, encoderFree;
    std::shared_future<void> freed = encoderFree.get_future().share();
    {
        auto first = std::make_shared<SampleBuffer>(*frameBuffer(testPicture(64, 48, 0), origin));
        first->video->pixels = std::shared_ptr<const std::uint8_t>(
            first->video->pixels.get(), [held = first->video->pixels, test = std::this_thread::get_id(), &encoderHeld,
                                         freed](const std::uint8_t *) {
                if (std::this_thread::get_id() == test)
                    return;
                encoderHeld.set_value();
                freed.wait();
            });
        ASSERT_TRUE(writing.video->append(std::move(first)));
    }
    encoderHeld.get_future().wait();
    int taken = 0;
    for (int i = 1; i <= 10 && writing.video->isReadyForMoreMediaData(); ++i)
        taken += writing.video->append(frameBuffer(testPicture(64, 48, i), origin + i * second / 60));
    encoderFree.set_value();
    EXPECT_EQ(taken, CaptureConfiguration().queueDepth);
    EXPECT_EQ(finish(*writing.writer), MediaWriterStatus::completed);
}

namespace {

// A feeder on its own queue that appends `wanted` frames whenever the input has room and notes
// the call that finds the writer stopped.
struct WriterFeeder {
    MediaWriter &writer;
    MediaWriterInput &input;
    int wanted;
    QImage picture = testPicture(640, 360, 0);
    std::atomic<int> appended{0};
    std::promise<void> fed;
    std::promise<void> toldStopped;
    bool told = false;

    void operator()()
    {
        if (writer.status() != MediaWriterStatus::writing) {
            if (!std::exchange(told, true))
                toldStopped.set_value();
            return;
        }
        while (appended < wanted && input.isReadyForMoreMediaData())
            if (input.append(frameBuffer(picture, origin + appended * second / 30)) && ++appended == wanted)
                fed.set_value();
    }
};

} // namespace

// The lane holds 7 frames: the feeder gets all of its frames in only because it is called again
// whenever the encoder has made room.
TEST(FFmpegMediaWriter, AFeederIsCalledWheneverTheInputHasRoom)
{
    const QString path = moviePath("fed.mov");
    Writing writing = startWriter(path, 640, 360, 0);
    WriterFeeder feeder{*writing.writer, *writing.video, 40};
    {
        SerialQueue queue(QStringLiteral("me.melnor.tavrix.export.0"));
        writing.video->requestMediaDataWhenReady(queue, [&feeder] { feeder(); });
        ASSERT_EQ(feeder.fed.get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready);
        writing.video->markAsFinished();
        EXPECT_EQ(finish(*writing.writer), MediaWriterStatus::completed);
    }
    const Movie movie = readMovie(path);
    ASSERT_EQ(movie.tracks.size(), 1u);
    EXPECT_EQ(movie.tracks[0].decodeTimes.size(), 40u);
}

// Cancelled while the feeder waits for room: it is called once more, so it can stop.
TEST(FFmpegMediaWriter, AFeederIsCalledOnceMoreWhenWritingIsCancelled)
{
    Writing writing = startWriter(moviePath("fed-cancelled.mov"), 640, 360, 0);
    WriterFeeder feeder{*writing.writer, *writing.video, 1'000'000};
    {
        SerialQueue queue(QStringLiteral("me.melnor.tavrix.export.0"));
        writing.video->requestMediaDataWhenReady(queue, [&feeder] { feeder(); });
        queue.drain(); // the feeder has filled the lane once
        writing.writer->cancelWriting();
        ASSERT_EQ(feeder.toldStopped.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
        queue.drain();
    }
    EXPECT_EQ(writing.writer->status(), MediaWriterStatus::cancelled);
}
