#include "DAVev/Screenshot/VideoEditor/EditorMedia.h"
#include "DAVev/Screenshot/VideoEditor/VideoAnnotationRenderer.h"
#include "tests/Support/FakeFrameGrabber.h"
#include "tests/Support/FakeMovieAssets.h"
#include "tests/Support/FakeMoviePlayer.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ManualScheduler.h"
#include "tests/Support/QtPrinters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tavrix;
using platform::MediaError;
using platform::MovieInfo;
using platform::TimeControlStatus;
using test::FakeFrameGrabber;
using test::FakeMoviePlayer;

namespace {

const QString takePath = QStringLiteral("/takes/take.mov");
constexpr double grabDelay = 0.05;

MovieInfo take(std::optional<double> duration, bool withVideo = true)
{
    MovieInfo info;
    info.duration = duration;
    if (withVideo)
        info.videoTracks.push_back({1920, 1080, 0, 60.0});
    info.audioTracks.push_back({48'000, 2});
    return info;
}

VideoAnnotation annotationOf(VideoAnnotation::Kind kind)
{
    VideoAnnotation annotation;
    annotation.kind = kind;
    annotation.points = {{0.1, 0.1}, {0.4, 0.4}};
    return annotation;
}

class EditorMediaTest : public testing::Test {
protected:
    EditorMediaTest()
    {
        state.sourcePath = takePath;
        media.onChanged = [this] { thumbnailCounts.push_back(state.thumbnails.size()); };
    }

    // Loads a take of `duration` seconds and lets its filmstrip finish.
    void loadTake(std::optional<double> duration)
    {
        assets.script(takePath, take(duration));
        media.load();
        scheduler.advance(1);
        grabber.grabs.clear();
    }

    // Grabs still under way finish, so that no suspended task outlives the test.
    void TearDown() override { scheduler.advance(10); }

    test::ManualScheduler scheduler;
    VideoEditorState state;
    FakeMoviePlayer player;
    test::FakeMovieAssets assets;
    FakeFrameGrabber grabber{scheduler, grabDelay};
    EditorMedia media{state, player, assets, grabber, scheduler};
    std::vector<size_t> thumbnailCounts;
};

} // namespace

TEST_F(EditorMediaTest, LoadingSetsLengthTrimAndShapeAndLogsTheSource)
{
    test::LogCapture log;
    state.startFrac = 0.3;
    state.endFrac = 0.6;
    assets.script(takePath, take(20.0));
    media.load();
    EXPECT_EQ(assets.loaded, QStringList{takePath});
    EXPECT_DOUBLE_EQ(state.duration, 20);
    EXPECT_EQ(state.startFrac, 0);
    EXPECT_EQ(state.endFrac, 1);
    EXPECT_DOUBLE_EQ(state.videoAspect, 1920.0 / 1080.0);
    EXPECT_EQ(log.events(), QStringList{"videoedit: source pixel=1920x1080 aspect=1.77778"});
    ASSERT_TRUE(state.timeToken.has_value());
    EXPECT_EQ(player.intervals, std::vector<double>{0.03});
}

TEST_F(EditorMediaTest, NoVideoTrackKeepsTheWideBox)
{
    test::LogCapture log;
    assets.script(takePath, take(5.0, false));
    media.load();
    EXPECT_DOUBLE_EQ(state.videoAspect, 16.0 / 9.0);
    EXPECT_DOUBLE_EQ(state.duration, 5);
    EXPECT_EQ(log.events(), QStringList{"videoedit: source pixel=0x0 aspect=1.77778"});
}

TEST_F(EditorMediaTest, UnreadableLengthLeavesNoFilmstripAndAnIdleObserver)
{
    for (const auto &answer : {platform::MovieInfoResult(take(std::nullopt)), platform::MovieInfoResult(MediaError{"bad"})}) {
        assets.script(takePath, answer);
        state.playFrac = 0.25;
        media.load();
        scheduler.advance(2);
        EXPECT_EQ(state.duration, 0);
        EXPECT_TRUE(grabber.grabs.empty());
        EXPECT_TRUE(state.thumbnails.empty());
        player.status = TimeControlStatus::playing;
        player.tick(1.0);
        EXPECT_EQ(player.pauses, 0);
        EXPECT_EQ(state.playFrac, 0.25);
        media.teardown();
    }
}

TEST_F(EditorMediaTest, FilmstripAsksTenTimesOneAfterAnotherAndArrivesWhole)
{
    grabber.failingTimes = {5.0};
    assets.script(takePath, take(20.0));
    media.load();
    scheduler.advance(1);
    ASSERT_EQ(grabber.grabs.size(), 10u);
    const double infinity = std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        const auto &grab = grabber.grabs[i];
        EXPECT_EQ(grab.path, takePath);
        EXPECT_EQ(grab.request, (platform::FrameRequest{1.0 + 2.0 * double(i), QSize(200, 120), infinity, infinity}));
        if (i > 0) {
            EXPECT_GE(grab.askedAt, grabber.grabs[i - 1].answeredAt);
        }
    }
    ASSERT_EQ(state.thumbnails.size(), 9u);
    EXPECT_EQ(state.thumbnails[2].pixelColor(0, 0), FakeFrameGrabber::pictureAt(7.0, {200, 120}).pixelColor(0, 0));
    // One change for the loading, one for the whole filmstrip.
    EXPECT_EQ(thumbnailCounts, (std::vector<size_t>{0, 9}));
}

TEST_F(EditorMediaTest, ObserverStopsAtTheTrimEndAndRewinds)
{
    loadTake(20.0);
    state.annotations = {annotationOf(VideoAnnotation::Kind::mosaic)};
    state.startFrac = 0.1;
    state.endFrac = 0.4; // 8 s
    player.play();
    state.isPlaying = true;

    player.tick(7.98);
    EXPECT_DOUBLE_EQ(state.playFrac, 7.98 / 20);
    EXPECT_EQ(player.pauses, 0);

    player.tick(7.995);
    EXPECT_EQ(player.pauses, 1);
    EXPECT_FALSE(state.isPlaying);
    EXPECT_EQ(player.seeks, (std::vector<FakeMoviePlayer::Seek>{{2.0, 0, 0}}));
    EXPECT_DOUBLE_EQ(state.playFrac, 0.1);
    scheduler.advance(0.2);
    ASSERT_EQ(grabber.grabs.size(), 1u); // the preview refreshed at the trim start
    EXPECT_EQ(grabber.grabs[0].request.seconds, 2.0);
}

TEST_F(EditorMediaTest, ObserverOnlyMovesTheHeadWhilePausedAndClampsIt)
{
    loadTake(20.0);
    state.endFrac = 0.4;
    struct Row {
        double seconds;
        double fraction;
    };
    for (const Row &row : std::vector<Row>{{9.0, 0.45}, {-1.0, 0}, {25.0, 1}, {std::nan(""), 0}}) {
        SCOPED_TRACE(row.seconds);
        player.tick(row.seconds);
        EXPECT_DOUBLE_EQ(state.playFrac, row.fraction);
    }
    EXPECT_EQ(player.pauses, 0);
    EXPECT_TRUE(player.seeks.empty());
}

TEST_F(EditorMediaTest, MosaicPreviewIsOneFullSizeGrabEightyMillisecondsLater)
{
    loadTake(20.0);
    state.annotations = {annotationOf(VideoAnnotation::Kind::arrow)};
    media.refreshMosaicPreview();
    scheduler.advance(1);
    EXPECT_TRUE(grabber.grabs.empty()); // no mosaic, no grab

    state.annotations.push_back(annotationOf(VideoAnnotation::Kind::mosaic));
    player.time = 3.0;
    const double asked = scheduler.now();
    media.refreshMosaicPreview();
    scheduler.advance(0.079);
    EXPECT_TRUE(grabber.grabs.empty());
    scheduler.advance(0.001);
    ASSERT_EQ(grabber.grabs.size(), 1u);
    EXPECT_NEAR(grabber.grabs[0].askedAt - asked, 0.08, 1e-6);
    EXPECT_EQ(grabber.grabs[0].request, (platform::FrameRequest{3.0, QSize(), 0.1, 0.1}));
    EXPECT_TRUE(state.mosaicPreview.isNull());
    scheduler.advance(grabDelay);
    const QImage expected = VideoAnnotationRenderer::pixelated(FakeFrameGrabber::pictureAt(3.0, grabber.fullSize));
    EXPECT_EQ(state.mosaicPreview, expected);

    // Without mosaics the old still stays.
    state.annotations = {annotationOf(VideoAnnotation::Kind::arrow)};
    media.refreshMosaicPreview();
    scheduler.advance(1);
    EXPECT_EQ(grabber.grabs.size(), 1u);
    EXPECT_EQ(state.mosaicPreview, expected);
}

TEST_F(EditorMediaTest, BurstsMergeAndASupersededGrabNeverWrites)
{
    loadTake(20.0);
    state.annotations = {annotationOf(VideoAnnotation::Kind::mosaic)};
    for (double seconds : {1.0, 2.0, 3.0}) {
        player.time = seconds;
        media.refreshMosaicPreview();
        scheduler.advance(0.03);
    }
    scheduler.advance(1);
    ASSERT_EQ(grabber.grabs.size(), 1u);
    EXPECT_EQ(grabber.grabs[0].request.seconds, 3.0);

    // A request while a grab is under way: the older answer is dropped.
    player.time = 4.0;
    media.refreshMosaicPreview();
    scheduler.advance(0.09); // grab for 4 s asked, not answered
    ASSERT_EQ(grabber.grabs.size(), 2u);
    player.time = 6.0;
    media.refreshMosaicPreview();
    scheduler.advance(grabDelay); // the 4 s answer arrives
    EXPECT_EQ(state.mosaicPreview, VideoAnnotationRenderer::pixelated(FakeFrameGrabber::pictureAt(3.0, grabber.fullSize)));
    scheduler.advance(1);
    ASSERT_EQ(grabber.grabs.size(), 3u);
    EXPECT_EQ(state.mosaicPreview, VideoAnnotationRenderer::pixelated(FakeFrameGrabber::pictureAt(6.0, grabber.fullSize)));
}

TEST_F(EditorMediaTest, TeardownRemovesTheObserverAndDropsLateResults)
{
    assets.script(takePath, take(20.0));
    media.load();
    scheduler.advance(0.12); // the filmstrip is under way
    state.annotations = {annotationOf(VideoAnnotation::Kind::mosaic)};
    media.refreshMosaicPreview();
    media.teardown();
    EXPECT_EQ(player.observerCount(), 0u);
    EXPECT_FALSE(state.timeToken.has_value());
    scheduler.advance(2);
    EXPECT_TRUE(state.thumbnails.empty());
    EXPECT_TRUE(state.mosaicPreview.isNull());
    EXPECT_EQ(player.pauses, 0); // playback is the controller's to stop
}

TEST_F(EditorMediaTest, ShownAgainAfterATeardownLoadsAgain)
{
    assets.script(takePath, take(20.0));
    media.load();
    media.teardown();
    scheduler.advance(2);
    EXPECT_TRUE(state.thumbnails.empty());
    media.load();
    EXPECT_EQ(player.observerCount(), 1u);
    scheduler.advance(2);
    EXPECT_EQ(state.thumbnails.size(), 10u);
}

TEST(EditorMediaLifetime, ResultsAfterTheEditorHasGoneDoNothing)
{
    test::ManualScheduler scheduler;
    VideoEditorState state;
    state.sourcePath = takePath;
    FakeMoviePlayer player;
    test::FakeMovieAssets assets;
    assets.script(takePath, take(20.0));
    FakeFrameGrabber grabber(scheduler, grabDelay);
    {
        EditorMedia media(state, player, assets, grabber, scheduler);
        media.load();
        state.annotations = {annotationOf(VideoAnnotation::Kind::mosaic)};
        media.refreshMosaicPreview();
        scheduler.advance(0.1);
    }
    EXPECT_EQ(player.observerCount(), 0u);
    scheduler.advance(2);
    EXPECT_TRUE(state.thumbnails.empty());
    EXPECT_TRUE(state.mosaicPreview.isNull());
}
