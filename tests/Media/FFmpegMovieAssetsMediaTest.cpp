#include "Platform/Media/FFmpegMediaWriter.h"
#include "Platform/Media/FFmpegMovieAssets.h"

#include "Platform/Runtime/QtScheduler.h"
#include "tests/Media/MovieFixtures.h"
#include "tests/Support/WaitForTask.h"

#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

using namespace tavrix::platform;
using tavrix::test::appendAll;
using tavrix::test::finish;
using tavrix::test::frameBuffer;
using tavrix::test::moviePath;
using tavrix::test::second;
using tavrix::test::toneBuffer;

namespace {

// One second of 30 fps 320 × 180 with `audioTracks` tone tracks, written as the recorder does.
void writeMovie(const QString &path, int audioTracks)
{
    auto writer = std::get<std::shared_ptr<MediaWriter>>(FFmpegMediaWriter::create(path, MediaFileType::mov, {}));
    auto video = writer->makeVideoInput({320, 180});
    writer->add(video);
    std::vector<std::shared_ptr<MediaWriterInput>> audio;
    for (int i = 0; i < audioTracks; ++i) {
        audio.push_back(writer->makeAudioInput({}));
        writer->add(audio.back());
    }
    ASSERT_TRUE(writer->startWriting());
    writer->startSession(MediaTime::zero());
    QImage image(320, 180, QImage::Format_RGB32);
    for (int frame = 0; frame < 30; ++frame) {
        image.fill(QColor(frame * 8, 80, 160));
        appendAll(*video, frameBuffer(image, frame * second / 30));
    }
    for (const auto &track : audio)
        for (int block = 0; block < 44; ++block)
            appendAll(*track, toneBuffer(440, block * 1024, 1024, block * 1024LL * second / 44100));
    ASSERT_EQ(finish(*writer), MediaWriterStatus::completed);
}

} // namespace

TEST(FFmpegMovieAssets, ReadsLengthSizeRateAndSoundTracks)
{
    const QString path = moviePath(QStringLiteral("take.mov"));
    writeMovie(path, 2);

    // The answer comes back through the main thread's event loop.
    QtScheduler scheduler;
    FFmpegMovieAssets assets(scheduler);
    const MovieInfoResult result = tavrix::test::waitFor(assets.load(path));
    ASSERT_TRUE(std::holds_alternative<MovieInfo>(result)) << std::get<MediaError>(result).message.toStdString();
    const MovieInfo &info = std::get<MovieInfo>(result);
    ASSERT_TRUE(info.duration.has_value());
    EXPECT_NEAR(*info.duration, 1.0, 0.05);
    ASSERT_EQ(info.videoTracks.size(), 1u);
    EXPECT_EQ(info.videoTracks[0].width, 320);
    EXPECT_EQ(info.videoTracks[0].height, 180);
    EXPECT_EQ(info.videoTracks[0].quarterTurns, 0);
    ASSERT_TRUE(info.videoTracks[0].nominalFrameRate.has_value());
    EXPECT_NEAR(*info.videoTracks[0].nominalFrameRate, 30, 0.5);
    ASSERT_EQ(info.audioTracks.size(), 2u);
    EXPECT_EQ(info.audioTracks[1].sampleRate, 44'100);
    EXPECT_EQ(info.audioTracks[1].channels, 2);
}

TEST(FFmpegMovieAssets, WhatIsNotAMovieFailsWithItsReason)
{
    const QString text = moviePath(QStringLiteral("notes.mov"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("this is not a movie\n");
    file.close();
    for (const QString &path : {text, moviePath(QStringLiteral("missing.mov"))}) {
        const MovieInfoResult result = FFmpegMovieAssets::read(path);
        ASSERT_TRUE(std::holds_alternative<MediaError>(result)) << path.toStdString();
        EXPECT_TRUE(std::get<MediaError>(result).message.contains(path));
    }
}

TEST(FFmpegMovieAssets, ReadsTheDisplayMatrixInQuarterTurns)
{
    const QString path = moviePath(QStringLiteral("take.mov"));
    writeMovie(path, 0);
    struct Row {
        double degrees;
        int quarterTurns;
    };
    // Quarter turns count counter-clockwise; the matrix is made from a clockwise angle.
    for (const Row &row : std::vector<Row>{{90, 3}, {-90, 1}, {180, 2}}) {
        SCOPED_TRACE(row.degrees);
        const QString turned = moviePath(QStringLiteral("turned%1.mov").arg(row.quarterTurns));
        ASSERT_TRUE(tavrix::test::writeTurnedCopy(path, turned, row.degrees));
        const MovieInfoResult result = FFmpegMovieAssets::read(turned);
        ASSERT_TRUE(std::holds_alternative<MovieInfo>(result));
        ASSERT_EQ(std::get<MovieInfo>(result).videoTracks.size(), 1u);
        EXPECT_EQ(std::get<MovieInfo>(result).videoTracks[0].quarterTurns, row.quarterTurns);
        EXPECT_EQ(std::get<MovieInfo>(result).videoTracks[0].width, 320);
    }
}
