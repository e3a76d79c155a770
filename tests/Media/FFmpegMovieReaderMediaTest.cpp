#include "Platform/Media/FFmpegMovieReader.h"

#include "Platform/Media/FFmpegMediaWriter.h"
#include "Platform/Media/FFmpegMovieAssets.h"
#include "tests/Media/MovieFixtures.h"
#include "tests/Media/MovieProbe.h"

#include <QFile>
#include <gtest/gtest.h>

#include <vector>

using namespace tavrix::platform;
using tavrix::test::moviePath;

namespace {

// The span 0.5 s to 1.5 s of the two-tone movie.
constexpr MovieSpan middleSecond{300, 900};

std::unique_ptr<FFmpegMovieReader> readerOf(const QString &path, MovieSpan span = middleSecond)
{
    MediaError error;
    auto reader = FFmpegMovieReader::open(path, span, &error);
    EXPECT_TRUE(reader) << error.message.toStdString();
    return reader;
}

std::vector<SampleBufferRef> drain(MovieReaderOutput &output)
{
    std::vector<SampleBufferRef> samples;
    while (SampleBufferRef sample = output.copyNext())
        samples.push_back(std::move(sample));
    return samples;
}

std::vector<float> leftChannel(const std::vector<SampleBufferRef> &samples)
{
    std::vector<float> left;
    for (const auto &sample : samples) {
        const auto *values = reinterpret_cast<const float *>(sample->audio->bytes.get());
        for (std::size_t i = 0; i < sample->audio->frameCount(); ++i)
            left.push_back(values[i * 2]);
    }
    return left;
}

} // namespace

// Every kind of output reads the same span: the pictures frame-exact from its start, the mix
// exactly its samples at the asked rate, the stored packets inside it shifted by its start.
TEST(FFmpegMovieReader, EveryOutputReadsTheSpanFromItsStart)
{
    const QString source = tavrix::test::writeTwoToneMovie(moviePath(QStringLiteral("source.mov")));
    auto reader = readerOf(source);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->audioTrackCount(), 2);
    MediaError error;
    const auto pictures = reader->pictureOutput({}, &error);
    ASSERT_TRUE(pictures) << error.message.toStdString();
    const auto mixed = reader->mixOutput(48'000, &error);
    ASSERT_TRUE(mixed) << error.message.toStdString();
    const auto system = reader->passThroughOutput(0, &error);
    const auto microphone = reader->passThroughOutput(1, &error);
    ASSERT_TRUE(system && microphone);
    EXPECT_FALSE(reader->passThroughOutput(2, &error));
    ASSERT_TRUE(reader->startReading());
    EXPECT_EQ(reader->status(), MovieReaderStatus::reading);

    const std::vector<SampleBufferRef> frames = drain(*pictures->output);
    ASSERT_EQ(frames.size(), 30u);
    int64_t expected = 0;
    for (const auto &frame : frames) {
        ASSERT_TRUE(frame->picture);
        EXPECT_EQ(frame->picture->format, AV_PIX_FMT_YUV420P);
        EXPECT_EQ(frame->picture->time_base.den, pictures->timescale);
        EXPECT_EQ(frame->picture->pts, expected);
        expected += frame->picture->pkt_duration;
    }
    EXPECT_EQ(expected, pictures->timescale); // exactly one second

    const std::vector<SampleBufferRef> sound = drain(*mixed);
    const std::vector<float> left = leftChannel(sound);
    EXPECT_EQ(left.size(), 48'000u);
    EXPECT_EQ(sound.front()->audio->sampleRate, 48'000);
    EXPECT_EQ(sound.front()->audio->channels, 2);
    const double between = tavrix::test::toneStrength(left, 660, 48'000);
    EXPECT_GT(tavrix::test::toneStrength(left, 440, 48'000), 100 * between);
    EXPECT_GT(tavrix::test::toneStrength(left, 880, 48'000), 100 * between);

    for (const auto *packets : {&*system, &*microphone}) {
        EXPECT_EQ(packets->format.parameters->codec_id, AV_CODEC_ID_AAC);
        EXPECT_EQ(packets->format.timescale, 44'100);
        const std::vector<SampleBufferRef> stored = drain(*packets->output);
        ASSERT_FALSE(stored.empty());
        EXPECT_GE(stored.front()->packet->pts, 0);
        EXPECT_LT(stored.front()->packet->pts, 1024);
        EXPECT_LT(stored.back()->packet->pts, 44'100);
        EXPECT_GE(stored.back()->packet->pts + 1024, 44'100 - 1024);
    }
    EXPECT_EQ(reader->status(), MovieReaderStatus::completed);
}

// Read to its end, a movie whose screen stood still ends where its last frame does, not a
// held picture's length after it.
TEST(FFmpegMovieReader, AnOpenSpanEndsWithTheLastFramesOwnDuration)
{
    const QString path = moviePath(QStringLiteral("still.mov"));
    {
        auto writer = std::get<std::shared_ptr<MediaWriter>>(FFmpegMediaWriter::create(path, MediaFileType::mov, {}));
        auto video = writer->makeVideoInput({320, 180});
        writer->add(video);
        ASSERT_TRUE(writer->startWriting());
        writer->startSession(MediaTime::zero());
        QImage image(320, 180, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        tavrix::test::appendAll(*video, tavrix::test::frameBuffer(image, 0, 2 * tavrix::test::second));
        image.fill(Qt::darkRed);
        tavrix::test::appendAll(*video, tavrix::test::frameBuffer(image, 2 * tavrix::test::second));
        ASSERT_EQ(tavrix::test::finish(*writer), MediaWriterStatus::completed);
    }
    auto reader = readerOf(path, {0, std::nullopt});
    ASSERT_TRUE(reader);
    MediaError error;
    const auto pictures = reader->pictureOutput({}, &error);
    ASSERT_TRUE(pictures) << error.message.toStdString();
    ASSERT_TRUE(reader->startReading());
    const std::vector<SampleBufferRef> frames = drain(*pictures->output);
    ASSERT_EQ(frames.size(), 2u);
    const AVFrame &last = *frames.back()->picture;
    EXPECT_NEAR(double(last.pts + last.pkt_duration) / pictures->timescale, 2.0 + 1.0 / 30, 0.002);
}

// A turned movie's pictures come upright when asked, composed on the reading thread.
TEST(FFmpegMovieReader, PicturesComeUprightAndComposedWhenAsked)
{
    const QString source = tavrix::test::writeTwoToneMovie(moviePath(QStringLiteral("source.mov")));
    const QString turned = moviePath(QStringLiteral("turned.mov"));
    ASSERT_TRUE(tavrix::test::writeTurnedCopy(source, turned, 90));
    auto reader = readerOf(turned);
    ASSERT_TRUE(reader);
    int composed = 0;
    MediaError error;
    const auto pictures = reader->pictureOutput({true, [&composed](YuvPicture &picture) {
                                                     ++composed;
                                                     EXPECT_EQ(QSize(picture.width, picture.height), QSize(180, 320));
                                                     picture.planes[0][0] = 235;
                                                 }},
                                                &error);
    ASSERT_TRUE(pictures);
    ASSERT_TRUE(reader->startReading());
    const std::vector<SampleBufferRef> frames = drain(*pictures->output);
    ASSERT_EQ(frames.size(), 30u);
    EXPECT_EQ(composed, 30);
    EXPECT_EQ(frames.front()->picture->width, 180);
    EXPECT_EQ(frames.front()->picture->data[0][0], 235);
}

// The reader's failures, each with its status and reason.
TEST(FFmpegMovieReader, FailuresStopEveryOutput)
{
    MediaError error;
    EXPECT_FALSE(FFmpegMovieReader::open(moviePath(QStringLiteral("none.mov")), middleSecond, &error));
    EXPECT_TRUE(error.message.contains(QStringLiteral("none.mov"))) << error.message.toStdString();

    const QString source = tavrix::test::writeTwoToneMovie(moviePath(QStringLiteral("indexed.mov")), true);
    {
        auto reader = readerOf(source);
        const auto pictures = reader->pictureOutput({}, &error);
        ASSERT_TRUE(reader->startReading());
        EXPECT_TRUE(pictures->output->copyNext());
        reader->cancelReading();
        EXPECT_FALSE(pictures->output->copyNext());
        EXPECT_EQ(reader->status(), MovieReaderStatus::cancelled);
    }
    // With the index first, a cut keeps the index and loses samples it lists.
    QFile file(source);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.resize(file.size() * 6 / 10));
    file.close();
    auto reader = readerOf(source, {0, std::nullopt});
    const auto pictures = reader->pictureOutput({}, &error);
    const auto mixed = reader->mixOutput(44'100, &error);
    ASSERT_TRUE(pictures && mixed);
    ASSERT_TRUE(reader->startReading());
    drain(*mixed);
    drain(*pictures->output);
    EXPECT_EQ(reader->status(), MovieReaderStatus::failed);
    ASSERT_TRUE(reader->error());
    EXPECT_TRUE(reader->error()->message.contains(source)) << reader->error()->message.toStdString();
}

// What an export asks of the writer: decoded pictures as they are at an average bit rate, a turn,
// stereo AAC at the mix's rate and 192 kbit/s, and the index before the samples.
TEST(FFmpegMovieReader, ItsOutputsFeedTheWriterAsAnExportDoes)
{
    const QString source = tavrix::test::writeTwoToneMovie(moviePath(QStringLiteral("source.mov")));
    auto reader = readerOf(source);
    MediaError error;
    const auto pictures = reader->pictureOutput({}, &error);
    const auto mixed = reader->mixOutput(48'000, &error);
    ASSERT_TRUE(pictures && mixed);
    const QString path = moviePath(QStringLiteral("export.mov"));
    auto writer = std::get<std::shared_ptr<MediaWriter>>(FFmpegMediaWriter::create(path, MediaFileType::mov, {}));
    writer->setShouldOptimizeForNetworkUse(true);
    auto video = writer->makeVideoInput({318, 180, 30, 2'000'000, "veryfast", 1, pictures->timescale});
    auto audio = writer->makeAudioInput({2, 48'000, 192'000});
    for (const auto &input : {video, audio}) {
        input->setExpectsMediaDataInRealTime(false);
        ASSERT_TRUE(writer->canAdd(*input));
        writer->add(input);
    }
    ASSERT_TRUE(reader->startReading());
    ASSERT_TRUE(writer->startWriting());
    writer->startSession(MediaTime::zero());
    for (const auto &[output, input] : {std::pair{pictures->output, video}, std::pair{mixed, audio}})
        for (const SampleBufferRef &sample : drain(*output))
            tavrix::test::appendAll(*input, sample);
    ASSERT_EQ(tavrix::test::finish(*writer), MediaWriterStatus::completed);

    const tavrix::test::Movie movie = tavrix::test::readMovie(path);
    ASSERT_EQ(movie.tracks.size(), 2u);
    EXPECT_EQ(QSize(movie.tracks[0].width, movie.tracks[0].height), QSize(318, 180));
    EXPECT_EQ(movie.tracks[0].pictures, 30);
    EXPECT_NEAR(movie.tracks[0].streamSeconds, 1.0, 1e-9);
    EXPECT_NEAR(QColor(movie.tracks[0].firstPicture.pixel(300, 20)).red(), 60, 4);
    EXPECT_EQ(movie.tracks[1].sampleRate, 48'000);
    EXPECT_EQ(movie.tracks[1].channels, 2);
    EXPECT_GT(movie.tracks[1].bitRate, 136'000);
    const MovieInfoResult info = FFmpegMovieAssets::read(path);
    ASSERT_TRUE(std::holds_alternative<MovieInfo>(info));
    EXPECT_EQ(std::get<MovieInfo>(info).videoTracks.at(0).quarterTurns, 1);
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    EXPECT_LT(bytes.indexOf("moov"), bytes.indexOf("mdat"));
}
