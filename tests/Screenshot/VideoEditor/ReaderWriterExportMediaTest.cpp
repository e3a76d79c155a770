#include "DAVev/Screenshot/VideoEditor/ExportPlan.h"
#include "DAVev/Screenshot/VideoEditor/ReaderWriterExport.h"
#include "Platform/Media/FFmpegFrameGrabber.h"
#include "Platform/Media/FFmpegMovieAssets.h"
#include "Platform/Runtime/QtScheduler.h"
#include "tests/Media/MovieFixtures.h"
#include "tests/Media/MovieProbe.h"
#include "tests/Support/FileMode.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/WaitForTask.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

using namespace tavrix;
using platform::MediaFileType;

namespace {

class ReaderWriterExportTest : public testing::Test {
protected:
    ExportPlan::Result exportSpan(std::vector<VideoAnnotation> annotations, bool separate)
    {
        ExportPlan::Request request{{300, 900}, std::move(annotations), source, destination, MediaFileType::mov, separate};
        return test::waitFor(plan.run(std::move(request)));
    }

    const QString source = test::writeTwoToneMovie(test::moviePath(QStringLiteral("source.mov")));
    const QString destination = test::moviePath(QStringLiteral("out/edited.mov"));
    platform::QtScheduler scheduler;
    platform::FFmpegMovieAssets assets{scheduler};
    ReaderWriterExport pipeline{scheduler};
    ExportPlan plan{assets, pipeline};
};

std::vector<const test::MovieTrack *> tracksOf(const test::Movie &movie, AVMediaType type)
{
    std::vector<const test::MovieTrack *> out;
    for (const auto &track : movie.tracks)
        if (track.type == type)
            out.push_back(&track);
    return out;
}

// The span's frames exactly: 30 frames, one second, beginning with frame 15.
void expectTheSpansPicture(const test::Movie &movie)
{
    const auto video = tracksOf(movie, AVMEDIA_TYPE_VIDEO);
    ASSERT_EQ(video.size(), 1u);
    EXPECT_EQ(video[0]->codec, AV_CODEC_ID_H264);
    EXPECT_EQ(video[0]->width, 320);
    EXPECT_EQ(video[0]->height, 180);
    EXPECT_EQ(video[0]->decodeTimes.size(), 30u);
    // The track's stated length and its samples' durations both make the span.
    EXPECT_NEAR(video[0]->streamSeconds, 1.0, 1e-9);
    EXPECT_NEAR(video[0]->seconds, 1.0, 1e-9);
    EXPECT_NEAR(QColor(video[0]->firstPicture.pixel(300, 20)).red(), 60, 4);
}

} // namespace

TEST_F(ReaderWriterExportTest, MixedSoundAndBurntInAnnotations)
{
    test::LogCapture log;
    VideoAnnotation arrow;
    arrow.kind = VideoAnnotation::Kind::arrow;
    arrow.points = {{0.1, 0.5}, {0.9, 0.5}};
    arrow.thickness = StrokeThickness::thick;
    arrow.color = RGBAColor{1, 1, 0, 1};
    const ExportPlan::Result result = exportSpan({arrow}, false);
    ASSERT_TRUE(std::holds_alternative<ExportPlan::Saved>(result)) << std::get<ExportPlan::Failed>(result).reason.toStdString();
    EXPECT_EQ(std::get<ExportPlan::Saved>(result).path, destination);

    const test::Movie movie = test::readMovie(destination);
    ASSERT_TRUE(movie.opened);
    expectTheSpansPicture(movie);
    const QColor onArrow = QColor(tracksOf(movie, AVMEDIA_TYPE_VIDEO)[0]->firstPicture.pixel(160, 90));
    EXPECT_GT(onArrow.red(), 200);
    EXPECT_GT(onArrow.green(), 200);

    const auto sound = tracksOf(movie, AVMEDIA_TYPE_AUDIO);
    ASSERT_EQ(sound.size(), 1u);
    EXPECT_EQ(sound[0]->codec, AV_CODEC_ID_AAC);
    EXPECT_EQ(sound[0]->sampleRate, 44'100);
    EXPECT_EQ(sound[0]->channels, 2);
    EXPECT_NEAR(double(sound[0]->left.size()), 44'100, 1024);
    const double low = test::toneStrength(sound[0]->left, 440, 44'100);
    const double high = test::toneStrength(sound[0]->left, 880, 44'100);
    const double between = test::toneStrength(sound[0]->left, 660, 44'100);
    EXPECT_GT(low, 100 * between);
    EXPECT_GT(high, 100 * between);
    EXPECT_TRUE(log.events().contains("record: export wrote 1 audio track(s) from 2 source(s)"));
}

TEST_F(ReaderWriterExportTest, SeparateTracksAreCopiedAsStored)
{
    test::LogCapture log;
    const ExportPlan::Result result = exportSpan({}, true);
    ASSERT_TRUE(std::holds_alternative<ExportPlan::Saved>(result)) << std::get<ExportPlan::Failed>(result).reason.toStdString();
    const test::Movie movie = test::readMovie(destination);
    ASSERT_TRUE(movie.opened);
    expectTheSpansPicture(movie);
    const auto sound = tracksOf(movie, AVMEDIA_TYPE_AUDIO);
    ASSERT_EQ(sound.size(), 2u);
    for (const auto *track : sound) {
        EXPECT_TRUE(test::isRecordedAac(*track));
        EXPECT_NEAR(track->streamSeconds, 1.0, 1024.0 / 44'100);
    }
    EXPECT_GT(test::toneStrength(sound[0]->left, 440, 44'100), 100 * test::toneStrength(sound[0]->left, 880, 44'100));
    EXPECT_GT(test::toneStrength(sound[1]->left, 880, 44'100), 100 * test::toneStrength(sound[1]->left, 440, 44'100));
    EXPECT_TRUE(log.events().contains("record: export wrote 2 audio track(s) from 2 source(s)"));
    // Optimised for playback while arriving: the index precedes the samples.
    QFile written(destination);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    ASSERT_GE(bytes.indexOf("moov"), 0);
    EXPECT_LT(bytes.indexOf("moov"), bytes.indexOf("mdat"));
    EXPECT_EQ(test::modeOf(destination), 0600u);
}

TEST_F(ReaderWriterExportTest, ACutSourceFailsAndLeavesNothingBehind)
{
    QFile file(source);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.resize(file.size() / 2));
    file.close();
    test::LogCapture log;
    const ExportPlan::Result result = exportSpan({}, false);
    ASSERT_TRUE(std::holds_alternative<ExportPlan::Failed>(result));
    EXPECT_TRUE(std::get<ExportPlan::Failed>(result).reason.contains(source));
    ASSERT_EQ(log.errors().size(), 1);
    EXPECT_TRUE(log.errors()[0].startsWith("record: export failed: "));
    EXPECT_TRUE(QDir(QFileInfo(destination).absolutePath()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

namespace {

// Two seconds of 320 × 180 pictures whose turn shows: a green top band over a red left and a
// blue right half.
QString writeLopsidedMovie(const QString &path)
{
    auto writer = std::get<std::shared_ptr<platform::MediaWriter>>(
        platform::FFmpegMediaWriter::create(path, MediaFileType::mov, {}));
    auto video = writer->makeVideoInput({320, 180});
    writer->add(video);
    EXPECT_TRUE(writer->startWriting());
    writer->startSession(platform::MediaTime::zero());
    QImage image(320, 180, QImage::Format_RGB32);
    image.fill(QColor(200, 30, 30));
    QPainter painter(&image);
    painter.fillRect(160, 0, 160, 180, QColor(30, 30, 200));
    painter.fillRect(0, 0, 320, 40, QColor(30, 200, 30));
    painter.end();
    for (int i = 0; i < 60; ++i)
        test::appendAll(*video, test::frameBuffer(image, i * test::second / 30));
    EXPECT_EQ(test::finish(*writer), platform::MediaWriterStatus::completed);
    return path;
}

} // namespace

TEST_F(ReaderWriterExportTest, AQuarterTurnedSourceKeepsItsTurnOrIsTurnedUprightForAnnotations)
{
    const QString turned = test::moviePath(QStringLiteral("turned.mov"));
    ASSERT_TRUE(test::writeTurnedCopy(writeLopsidedMovie(test::moviePath(QStringLiteral("lopsided.mov"))), turned, 90));
    ExportPlan::Request request{{300, 900}, {}, turned, destination, MediaFileType::mov, false};
    const ExportPlan::Result result = test::waitFor(plan.run(request));
    ASSERT_TRUE(std::holds_alternative<ExportPlan::Saved>(result)) << std::get<ExportPlan::Failed>(result).reason.toStdString();
    const platform::MovieInfoResult written = platform::FFmpegMovieAssets::read(destination);
    ASSERT_TRUE(std::holds_alternative<platform::MovieInfo>(written));
    const platform::VideoTrackInfo &video = std::get<platform::MovieInfo>(written).videoTracks.at(0);
    EXPECT_EQ(QSize(video.width, video.height), QSize(320, 180));
    EXPECT_EQ(video.quarterTurns, 3); // the source's clockwise quarter turn

    // With annotations the frames are turned upright, as the editor shows them, and stored so.
    VideoAnnotation arrow;
    arrow.kind = VideoAnnotation::Kind::arrow;
    arrow.points = {{0.2, 0.9}, {0.8, 0.9}};
    arrow.thickness = StrokeThickness::thick;
    arrow.color = RGBAColor{1, 1, 0, 1};
    request.annotations = {arrow};
    request.destination = test::moviePath(QStringLiteral("out/upright.mov"));
    const ExportPlan::Result upright = test::waitFor(plan.run(request));
    ASSERT_TRUE(std::holds_alternative<ExportPlan::Saved>(upright)) << std::get<ExportPlan::Failed>(upright).reason.toStdString();
    const platform::MovieInfoResult uprightInfo = platform::FFmpegMovieAssets::read(request.destination);
    ASSERT_TRUE(std::holds_alternative<platform::MovieInfo>(uprightInfo));
    const platform::VideoTrackInfo &uprightVideo = std::get<platform::MovieInfo>(uprightInfo).videoTracks.at(0);
    EXPECT_EQ(QSize(uprightVideo.width, uprightVideo.height), QSize(180, 320));
    EXPECT_EQ(uprightVideo.quarterTurns, 0);

    platform::FFmpegFrameGrabber grabber(scheduler);
    const std::optional<QImage> shown = test::waitFor(grabber.grab(turned, {0.5, {}, 0, 0}));
    ASSERT_TRUE(shown);
    const QImage picture = tracksOf(test::readMovie(request.destination), AVMEDIA_TYPE_VIDEO)[0]->firstPicture;
    ASSERT_EQ(picture.size(), QSize(180, 320));
    const QImage expected = shown->convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(expected.size(), picture.size());
    // Away from the arrow the pictures agree; on it, its yellow.
    EXPECT_LT(test::meanDifference(picture.copy(0, 0, 180, 240), expected.copy(0, 0, 180, 240)), 6.0);
    const QColor onArrow(picture.pixel(90, int(0.9 * 320)));
    EXPECT_GT(onArrow.red(), 200);
    EXPECT_GT(onArrow.green(), 200);
}
