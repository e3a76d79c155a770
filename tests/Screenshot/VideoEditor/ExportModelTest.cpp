#include "DAVev/Screenshot/VideoEditor/ExportEncoding.h"
#include "DAVev/Screenshot/VideoEditor/ExportError.h"
#include "DAVev/Screenshot/VideoEditor/ExportPlan.h"
#include "DAVev/Screenshot/VideoEditor/ExportRange.h"
#include "DAVev/Screenshot/VideoEditor/FrameSize.h"
#include "tests/Support/ChosenLanguage.h"
#include "tests/Support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace tavrix;
using platform::AudioTrackInfo;
using platform::MovieInfo;
using platform::VideoTrackInfo;

TEST(ExportEncoding, EvenSizeAndBitRateTable)
{
    struct Row {
        QSizeF size;
        float fps;
        ExportVideoEncoding expected;
    };
    const std::vector<Row> rows{
        {{1920, 1080}, 60, {1920, 1080, 12'441'600}},
        {{2880, 1800}, 60, {2880, 1800, 31'104'000}},
        {{3840, 2160}, 60, {3840, 2160, 40'000'000}},
        {{640, 480}, 30, {640, 480, 2'000'000}},
        {{1919.6, 1081}, 60, {1918, 1080, 12'428'640}},
        {{1, 0.4}, 60, {2, 2, 2'000'000}},
        {{1920, 1080}, 0.5f, {1920, 1080, 2'000'000}},
        {{3840, 2160}, 1, {3840, 2160, 2'000'000}},
        {{3840, 2160}, 2, {3840, 2160, 2'000'000}},
        {{3840, 2160}, 3, {3840, 2160, 2'488'320}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(testing::Message() << row.size.width() << "x" << row.size.height() << "@" << row.fps);
        EXPECT_EQ(ExportEncoding::video(row.size, row.fps), row.expected);
    }
}

TEST(ExportEncoding, RatesFallBackWhenUnreadable)
{
    EXPECT_EQ(ExportEncoding::frameRate(VideoTrackInfo{1920, 1080, 0, 30.0}), 30.0f);
    EXPECT_EQ(ExportEncoding::frameRate(VideoTrackInfo{1920, 1080, 0, std::nullopt}), 60.0f);
    EXPECT_EQ(ExportEncoding::video({1920, 1080}, ExportEncoding::frameRate({})).averageBitRate, 12'441'600);

    EXPECT_EQ(ExportEncoding::sampleRate(AudioTrackInfo{48'000, 2}), 48'000);
    EXPECT_EQ(ExportEncoding::sampleRate(AudioTrackInfo{0, 2}), 44'100);
    EXPECT_EQ(ExportEncoding::sampleRate(AudioTrackInfo{std::nullopt, 2}), 44'100);
    EXPECT_EQ(ExportEncoding::sampleRate(std::nullopt), 44'100);
}

TEST(FrameSize, TurnedByTheDisplayMatrix)
{
    MovieInfo movie;
    movie.videoTracks.push_back({1920, 1080, 0, 60.0});
    EXPECT_EQ(displayedPixelSize(movie), QSize(1920, 1080));
    movie.videoTracks.front().quarterTurns = 1;
    EXPECT_EQ(displayedPixelSize(movie), QSize(1080, 1920));
    movie.videoTracks.front().quarterTurns = 2;
    EXPECT_EQ(displayedPixelSize(movie), QSize(1920, 1080));
    movie.videoTracks.front().quarterTurns = 3;
    EXPECT_EQ(displayedPixelSize(movie), QSize(1080, 1920));

    MovieInfo soundOnly;
    soundOnly.audioTracks.push_back({48'000, 2});
    EXPECT_EQ(displayedPixelSize(soundOnly), QSize(0, 0));
    EXPECT_EQ(displayedPixelSize(std::nullopt), QSize(0, 0));
}

TEST(ExportRange, TicksOfASixHundredthAndClamping)
{
    EXPECT_EQ(ExportRange::fromSeconds(1.0, 3.0), (ExportRange{600, 1800}));
    EXPECT_EQ(ExportRange::fromSeconds(1.0009, 2.9991), (ExportRange{601, 1799}));
    EXPECT_EQ(ExportRange::fromSeconds(0.5, std::nullopt), (ExportRange{300, std::nullopt}));

    EXPECT_EQ((ExportRange{-60, 1200}).clampedTo(4.0), (ExportRange{0, 1200}));
    // An end at or past the take's length runs to its last sample.
    EXPECT_EQ((ExportRange{600, 2400}).clampedTo(4.0), (ExportRange{600, std::nullopt}));
    EXPECT_EQ((ExportRange{600, 3000}).clampedTo(4.0), (ExportRange{600, std::nullopt}));
    EXPECT_EQ((ExportRange{3000, std::nullopt}).clampedTo(4.0), (ExportRange{2400, std::nullopt}));
    EXPECT_EQ((ExportRange{600, 3000}).clampedTo(std::nullopt), (ExportRange{600, 3000}));
}

TEST(ExportPlan, SplitsMosaicsFromTheRestInListOrder)
{
    std::vector<VideoAnnotation> annotations(4);
    annotations[0].kind = VideoAnnotation::Kind::mosaic;
    annotations[1].kind = VideoAnnotation::Kind::arrow;
    annotations[2].kind = VideoAnnotation::Kind::mosaic;
    annotations[3].kind = VideoAnnotation::Kind::text;
    const ExportPlan::Split split = ExportPlan::split(annotations);
    ASSERT_EQ(split.mosaics.size(), 2u);
    ASSERT_EQ(split.others.size(), 2u);
    EXPECT_EQ(split.mosaics[0], annotations[0]);
    EXPECT_EQ(split.mosaics[1], annotations[2]);
    EXPECT_EQ(split.others[0], annotations[1]);
    EXPECT_EQ(split.others[1], annotations[3]);
}

TEST(ExportPlan, PixelLogLine)
{
    VideoAnnotation mosaic;
    mosaic.kind = VideoAnnotation::Kind::mosaic;
    mosaic.points = {{0.1, 0.2}, {0.3, 0.4}};
    VideoAnnotation arrow;
    arrow.kind = VideoAnnotation::Kind::arrow;
    arrow.points = {{0.5, 0.5}, {0.9, 0.1}};
    EXPECT_EQ(ExportPlan::pixelLogLine({mosaic, arrow}, {1920, 1080}),
              "export pixel=1920x1080 annos=2 pts=0.100,0.200 0.300,0.400 | 0.500,0.500 0.900,0.100");
}

TEST(ExportError, TextsFromTheTables)
{
    EXPECT_EQ(descriptionKey(ExportError::noSession), "video.export.noSession");
    EXPECT_EQ(descriptionKey(ExportError::trackWriteFailed), "video.export.trackWriteFailed");
    {
        test::ChosenLanguage english(QStringLiteral("en"));
        EXPECT_TRUE(description(ExportError::trackWriteFailed).startsWith("The movie could not be written."));
        EXPECT_EQ(L10n::string(QStringLiteral("annot.tool.select")), "Select");
    }
    {
        test::ChosenLanguage chinese(QStringLiteral("zh-Hans"));
        EXPECT_TRUE(description(ExportError::noSession).startsWith(QStringLiteral("无法准备导出影片")));
    }
    {
        test::ChosenLanguage german(QStringLiteral("de"));
        EXPECT_TRUE(description(ExportError::noSession).startsWith(QStringLiteral("Der Film konnte nicht")));
    }
    EXPECT_STREQ(CompositionError::domain, "me.melnor.tavrix.video");
    EXPECT_EQ(CompositionError::code, 1);
    EXPECT_EQ(CompositionError::description(), "Video composition could not be created.");
}
