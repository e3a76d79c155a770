#include "Platform/Media/FFmpegFrameGrabber.h"
#include "Platform/Media/FFmpegMediaWriter.h"

#include "Platform/Runtime/QtScheduler.h"
#include "tests/Media/MovieFixtures.h"
#include "tests/Support/WaitForTask.h"

#include <QImage>
#include <gtest/gtest.h>

#include <limits>

using namespace tavrix::platform;
using tavrix::test::appendAll;
using tavrix::test::finish;
using tavrix::test::frameBuffer;
using tavrix::test::moviePath;
using tavrix::test::second;

namespace {

// Frame i of a 30 fps movie is filled with a red of 8 × i, so a still tells which frame it is.
QImage numberedPicture(int index)
{
    QImage image(320, 180, QImage::Format_RGB32);
    image.fill(QColor(8 * index, 40, 200));
    return image;
}

QString writeNumberedMovie(int frames)
{
    const QString path = moviePath(QStringLiteral("numbered.mov"));
    auto writer = std::get<std::shared_ptr<MediaWriter>>(FFmpegMediaWriter::create(path, MediaFileType::mov, {}));
    auto video = writer->makeVideoInput({320, 180});
    writer->add(video);
    EXPECT_TRUE(writer->startWriting());
    writer->startSession(MediaTime::zero());
    for (int i = 0; i < frames; ++i)
        appendAll(*video, frameBuffer(numberedPicture(i), i * second / 30));
    EXPECT_EQ(finish(*writer), MediaWriterStatus::completed);
    return path;
}

// Which frame a still shows, read from its red.
int frameNumber(const QImage &still)
{
    return int(std::lround(QColor(still.pixel(still.width() / 2, still.height() / 2)).red() / 8.0));
}

constexpr double anyFrame = std::numeric_limits<double>::infinity();

} // namespace

TEST(FFmpegFrameGrabber, ZeroToleranceGivesTheFrameShownAtThatTime)
{
    const QString path = writeNumberedMovie(30);
    struct Row {
        double seconds;
        int frame;
    };
    for (const Row &row : std::vector<Row>{{0.0, 0}, {0.5, 15}, {0.51, 15}, {29.0 / 30, 29}}) {
        SCOPED_TRACE(row.seconds);
        const std::optional<QImage> still = FFmpegFrameGrabber::grabNow(path, {row.seconds, QSize(), 0, 0});
        ASSERT_TRUE(still.has_value());
        EXPECT_EQ(still->size(), QSize(320, 180));
        EXPECT_EQ(frameNumber(*still), row.frame);
    }
    EXPECT_FALSE(FFmpegFrameGrabber::grabNow(path, {5.0, QSize(), 0, 0}).has_value());
}

TEST(FFmpegFrameGrabber, FilmstripStillsFitTheirBoxAndComeBackOnTheMainThread)
{
    const QString path = writeNumberedMovie(30);
    QtScheduler scheduler;
    FFmpegFrameGrabber grabber(scheduler);
    const std::optional<QImage> still = tavrix::test::waitFor(grabber.grab(path, {0.5, QSize(200, 120), anyFrame, anyFrame}));
    ASSERT_TRUE(still.has_value());
    EXPECT_EQ(still->width(), 200);
    EXPECT_EQ(still->height(), 113);
    // Any tolerance takes the first frame decoded after the keyframe before the time.
    EXPECT_LE(frameNumber(*still), 15);

    const std::optional<QImage> near = tavrix::test::waitFor(grabber.grab(path, {0.5, QSize(), 0.1, 0.1}));
    ASSERT_TRUE(near.has_value());
    EXPECT_GE(frameNumber(*near), 12);
    EXPECT_LE(frameNumber(*near), 18);
}

TEST(FFmpegFrameGrabber, WhatCannotBeReadGivesNoStill)
{
    EXPECT_FALSE(FFmpegFrameGrabber::grabNow(moviePath(QStringLiteral("missing.mov")), {0, QSize(), 0, 0}).has_value());
}

TEST(FFmpegFrameGrabber, AQuarterTurnedMovieComesOutUpright)
{
    const QString path = writeNumberedMovie(30);
    const QString turned = moviePath(QStringLiteral("turned.mov"));
    ASSERT_TRUE(tavrix::test::writeTurnedCopy(path, turned, 90));
    const std::optional<QImage> still = FFmpegFrameGrabber::grabNow(turned, {0.5, QSize(), 0, 0});
    ASSERT_TRUE(still.has_value());
    EXPECT_EQ(still->size(), QSize(180, 320));
    EXPECT_EQ(frameNumber(*still), 15);
    const std::optional<QImage> small = FFmpegFrameGrabber::grabNow(turned, {0.5, QSize(200, 120), anyFrame, anyFrame});
    ASSERT_TRUE(small.has_value());
    EXPECT_EQ(small->size(), QSize(68, 120));
}
