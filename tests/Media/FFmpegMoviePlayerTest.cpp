#include "Platform/Media/FFmpegMediaWriter.h"
#include "Platform/Media/FFmpegMovieAssets.h"
#include "Platform/Media/FFmpegMoviePlayer.h"

#include "tests/Media/MovieFixtures.h"
#include "tests/Support/FakeSoundOutput.h"
#include "tests/Support/ManualScheduler.h"

#include <QImage>
#include <gtest/gtest.h>

#include <thread>

using namespace tavrix::platform;
using tavrix::test::appendAll;
using tavrix::test::FakeSoundOutput;
using tavrix::test::finish;
using tavrix::test::frameBuffer;
using tavrix::test::ManualScheduler;
using tavrix::test::moviePath;
using tavrix::test::second;
using tavrix::test::toneBuffer;

namespace {

constexpr int movieFrames = 30;

// Frame i of the 30 fps test movie has a red of 8 × i, so a picture tells which frame it is.
QImage playerNumberedPicture(int index)
{
    QImage image(320, 180, QImage::Format_RGB32);
    image.fill(QColor(8 * index, 40, 200));
    return image;
}

int shownFrame(const QImage &picture)
{
    return int(std::lround(QColor(picture.pixel(picture.width() / 2, picture.height() / 2)).red() / 8.0));
}

// One second: 30 numbered frames and, when asked, a 440 Hz tone.
QString writePlayerMovie(bool withSound)
{
    const QString path = moviePath(withSound ? QStringLiteral("player-sound.mov") : QStringLiteral("player.mov"));
    auto writer = std::get<std::shared_ptr<MediaWriter>>(FFmpegMediaWriter::create(path, MediaFileType::mov, {}));
    auto video = writer->makeVideoInput({320, 180});
    writer->add(video);
    std::shared_ptr<MediaWriterInput> audio;
    if (withSound) {
        audio = writer->makeAudioInput({});
        writer->add(audio);
    }
    EXPECT_TRUE(writer->startWriting());
    writer->startSession(MediaTime::zero());
    for (int i = 0; i < movieFrames; ++i) {
        appendAll(*video, frameBuffer(playerNumberedPicture(i), i * second / 30));
        if (audio)
            appendAll(*audio, toneBuffer(440, i * 1470, 1470, i * second / 30));
    }
    EXPECT_EQ(finish(*writer), MediaWriterStatus::completed);
    return path;
}

// The decoding thread works in real time while the clock is virtual: before moving the clock
// the test waits until it holds every picture it may, of those after the one shown,
// and its end once it is near.
void waitForDecoding(const FFmpegMoviePlayer &player)
{
    const int shown = player.latestPicture().isNull() ? -1 : shownFrame(player.latestPicture());
    const auto wanted = std::size_t(std::min(FFmpegMoviePlayer::readyPictureLimit, movieFrames - 1 - shown));
    while (player.readyPictureCount() < wanted || (wanted < FFmpegMoviePlayer::readyPictureLimit && !player.hasDecodedToTheEnd()))
        std::this_thread::yield();
}

// Lets a seek's thread finish and hands its result to the main thread.
void landSeek(FFmpegMoviePlayer &player, ManualScheduler &scheduler)
{
    while (player.isDecoding() && scheduler.pendingCount() == 0)
        std::this_thread::yield();
    scheduler.runPending();
}

struct PlayerFixture {
    explicit PlayerFixture(bool withSound = false)
        : path(writePlayerMovie(withSound))
    {
        auto output = std::make_unique<FakeSoundOutput>(scheduler);
        sound = output.get();
        player = std::make_unique<FFmpegMoviePlayer>(path, scheduler, std::move(output));
    }
    QString path;
    // Time starts at 0 so that frame times read exactly.
    ManualScheduler scheduler{0};
    FakeSoundOutput *sound = nullptr;
    std::unique_ptr<FFmpegMoviePlayer> player;
};

} // namespace

TEST(FFmpegMoviePlayer, AZeroToleranceSeekShowsTheFrameAtThatTime)
{
    PlayerFixture fixture;
    ASSERT_TRUE(fixture.player->isOpen());
    std::vector<double> heard;
    fixture.player->addPeriodicTimeObserver(0.03, [&](double seconds) { heard.push_back(seconds); });
    struct Row {
        double seconds;
        int frame;
    };
    for (const Row &row : std::vector<Row>{{0.0, 0}, {0.5, 15}, {0.51, 15}, {29.0 / 30, 29}}) {
        SCOPED_TRACE(row.seconds);
        fixture.player->seek(row.seconds, 0, 0);
        landSeek(*fixture.player, fixture.scheduler);
        EXPECT_EQ(shownFrame(fixture.player->latestPicture()), row.frame);
        EXPECT_DOUBLE_EQ(fixture.player->currentTime(), row.seconds);
        EXPECT_FALSE(fixture.player->isDecoding());
    }
    // A time that is no number lands at the start.
    fixture.player->seek(std::nan(""), 0, 0);
    landSeek(*fixture.player, fixture.scheduler);
    EXPECT_EQ(shownFrame(fixture.player->latestPicture()), 0);
    EXPECT_EQ(fixture.player->currentTime(), 0);
    // One call per landed seek, none in between: paused, no timer runs.
    EXPECT_EQ(heard.size(), 5u);
    EXPECT_EQ(fixture.scheduler.pendingCount(), 0u);
}

TEST(FFmpegMoviePlayer, ANewerSeekAbandonsTheOlderSoAScrubLandsOnce)
{
    PlayerFixture fixture;
    int landings = 0;
    fixture.player->addPeriodicTimeObserver(0.03, [&](double) { ++landings; });
    fixture.player->seek(0.2, 0, 0);
    fixture.player->seek(0.4, 0, 0);
    fixture.player->seek(0.7, 0, 0);
    landSeek(*fixture.player, fixture.scheduler);
    fixture.scheduler.runPending();
    EXPECT_EQ(landings, 1);
    EXPECT_EQ(shownFrame(fixture.player->latestPicture()), 21);
}

TEST(FFmpegMoviePlayer, PlaysEachPictureAtItsTimeWithAtMostThreeReady)
{
    PlayerFixture fixture;
    fixture.player->setPictureSize(QSize(160, 160));
    std::vector<double> heard;
    fixture.player->addPeriodicTimeObserver(0.03, [&](double seconds) { heard.push_back(seconds); });
    fixture.player->play();
    EXPECT_EQ(fixture.player->timeControlStatus(), TimeControlStatus::waitingToPlay);
    ASSERT_EQ(heard.size(), 1u);
    std::size_t mostReady = 0;
    for (int frame = 0; frame < 10; ++frame) {
        SCOPED_TRACE(frame);
        waitForDecoding(*fixture.player);
        mostReady = std::max(mostReady, fixture.player->readyPictureCount());
        fixture.scheduler.runPending();
        EXPECT_EQ(fixture.player->timeControlStatus(), TimeControlStatus::playing);
        EXPECT_EQ(shownFrame(fixture.player->latestPicture()), frame);
        EXPECT_EQ(fixture.player->latestPicture().size(), QSize(160, 90));
        fixture.scheduler.advance(1.0 / 30);
    }
    EXPECT_EQ(mostReady, std::size_t(FFmpegMoviePlayer::readyPictureLimit));
    // Every 0.03 s of the 10 / 30 s played, plus the call on play.
    EXPECT_EQ(heard.size(), 1u + 11u);
    EXPECT_NEAR(fixture.player->currentTime(), 10.0 / 30, 1e-6);
}

TEST(FFmpegMoviePlayer, PausingLeavesNoTimerAndNoDecodingThread)
{
    PlayerFixture fixture(true);
    int calls = 0;
    const int token = fixture.player->addPeriodicTimeObserver(0.03, [&](double) { ++calls; });
    fixture.player->play();
    EXPECT_EQ(fixture.sound->rate, 44100);
    EXPECT_TRUE(fixture.sound->running());
    waitForDecoding(*fixture.player);
    fixture.scheduler.advance(0.1);
    EXPECT_GT(fixture.sound->writtenFrames(), 0u);
    fixture.player->pause();
    EXPECT_EQ(fixture.player->timeControlStatus(), TimeControlStatus::paused);
    EXPECT_FALSE(fixture.player->isDecoding());
    EXPECT_FALSE(fixture.sound->running());
    EXPECT_EQ(fixture.player->readyPictureCount(), 0u);
    fixture.scheduler.runPending();
    EXPECT_EQ(fixture.scheduler.pendingCount(), 0u);
    const double paused = fixture.player->currentTime();
    EXPECT_NEAR(paused, 0.1, 1e-6);
    const int callsWhenPaused = calls;
    fixture.scheduler.advance(1);
    EXPECT_EQ(calls, callsWhenPaused);
    EXPECT_EQ(fixture.player->currentTime(), paused);
    fixture.player->removeTimeObserver(token);
}

TEST(FFmpegMoviePlayer, AnObserverStopsPlaybackAtTheTrimEnd)
{
    PlayerFixture fixture(true);
    const double trimEnd = 0.3;
    fixture.player->addPeriodicTimeObserver(0.03, [&](double seconds) {
        if (seconds >= trimEnd - 0.005 && fixture.player->timeControlStatus() != TimeControlStatus::paused) {
            fixture.player->pause();
            fixture.player->seek(0.1, 0, 0);
        }
    });
    fixture.player->play();
    for (int step = 0; step < 12 && fixture.player->timeControlStatus() != TimeControlStatus::paused; ++step) {
        waitForDecoding(*fixture.player);
        fixture.scheduler.advance(0.03);
    }
    EXPECT_EQ(fixture.player->timeControlStatus(), TimeControlStatus::paused);
    landSeek(*fixture.player, fixture.scheduler);
    EXPECT_EQ(shownFrame(fixture.player->latestPicture()), 3);
    EXPECT_DOUBLE_EQ(fixture.player->currentTime(), 0.1);
    EXPECT_EQ(fixture.scheduler.pendingCount(), 0u);
}

TEST(FFmpegMoviePlayer, PlaysToTheEndAndStops)
{
    PlayerFixture fixture;
    std::vector<double> heard;
    fixture.player->seek(0.9, 0, 0);
    landSeek(*fixture.player, fixture.scheduler);
    fixture.player->addPeriodicTimeObserver(0.5, [&](double seconds) { heard.push_back(seconds); });
    fixture.player->play();
    for (int step = 0; step < 10 && fixture.player->timeControlStatus() != TimeControlStatus::paused; ++step) {
        waitForDecoding(*fixture.player);
        fixture.scheduler.advance(1.0 / 30);
    }
    EXPECT_EQ(fixture.player->timeControlStatus(), TimeControlStatus::paused);
    EXPECT_EQ(shownFrame(fixture.player->latestPicture()), 29);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_DOUBLE_EQ(heard.back(), fixture.player->duration());
    EXPECT_FALSE(fixture.player->isDecoding());
    EXPECT_EQ(fixture.scheduler.pendingCount(), 0u);
}

TEST(FFmpegMoviePlayer, WithoutASoundServerTheTakePlaysSilentlyOnTheSchedulersClock)
{
    PlayerFixture fixture(true);
    fixture.sound->failure = MediaError{QStringLiteral("no server")};
    std::vector<QString> notices;
    fixture.player->onNotice = [&](const QString &line) { notices.push_back(line); };
    fixture.player->play();
    waitForDecoding(*fixture.player);
    fixture.scheduler.advance(0.2);
    EXPECT_NEAR(fixture.player->currentTime(), 0.2, 1e-6);
    fixture.player->pause();
    fixture.player->play();
    fixture.player->pause();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], QStringLiteral("movie plays without sound: no server"));
}

TEST(FFmpegMoviePlayer, AnUnreadableFileIsInert)
{
    ManualScheduler scheduler;
    FFmpegMoviePlayer player(moviePath(QStringLiteral("missing.mov")), scheduler, std::make_unique<FakeSoundOutput>(scheduler));
    EXPECT_FALSE(player.isOpen());
    player.play();
    player.seek(1, 0, 0);
    EXPECT_EQ(player.timeControlStatus(), TimeControlStatus::paused);
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST(FFmpegMoviePlayer, ATakeWithoutAStatedLengthPlaysToItsLastFrame)
{
    const QString lengthless = moviePath(QStringLiteral("lengthless.mkv"));
    ASSERT_TRUE(tavrix::test::writeLengthlessCopy(writePlayerMovie(false), lengthless));
    const MovieInfoResult info = FFmpegMovieAssets::read(lengthless);
    ASSERT_TRUE(std::holds_alternative<MovieInfo>(info));
    ASSERT_FALSE(std::get<MovieInfo>(info).duration.has_value()) << "the copy still states its length";

    ManualScheduler scheduler{0};
    FFmpegMoviePlayer player(lengthless, scheduler, std::make_unique<FakeSoundOutput>(scheduler));
    ASSERT_TRUE(player.isOpen());
    EXPECT_TRUE(std::isinf(player.duration()));
    player.seek(0.8, 0, 0);
    landSeek(player, scheduler);
    EXPECT_EQ(shownFrame(player.latestPicture()), 24);
    std::vector<double> heard;
    player.addPeriodicTimeObserver(0.5, [&](double seconds) { heard.push_back(seconds); });
    player.play();
    for (int step = 0; step < 30 && player.timeControlStatus() != TimeControlStatus::paused; ++step) {
        waitForDecoding(player);
        scheduler.advance(1.0 / 30);
    }
    EXPECT_EQ(player.timeControlStatus(), TimeControlStatus::paused);
    EXPECT_EQ(shownFrame(player.latestPicture()), movieFrames - 1);
    // It ends where the last frame stops showing, not where it began, and stays there.
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_NEAR(heard.back(), 1.0, 0.002);
    EXPECT_DOUBLE_EQ(player.currentTime(), heard.back());
    EXPECT_FALSE(player.isDecoding());
    EXPECT_EQ(scheduler.pendingCount(), 0u);
    scheduler.advance(1);
    EXPECT_DOUBLE_EQ(player.currentTime(), heard.back());
}
