#include "Platform/Audio/SoundServer.h"
#include "Platform/Media/FFmpegMediaWriter.h"
#include "Platform/Media/FFmpegMoviePlayer.h"
#include "Platform/Runtime/QtScheduler.h"

#include "tests/Media/MovieFixtures.h"
#include "tests/Media/MovieProbe.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

#include <mutex>

using namespace tavrix::platform;
using tavrix::test::appendAll;
using tavrix::test::finish;
using tavrix::test::frameBuffer;
using tavrix::test::moviePath;
using tavrix::test::second;
using tavrix::test::toneBuffer;

namespace {

constexpr int playedFrames = 45;

// The sound server's client, from its module as the application opens it.
SoundServer &soundServer()
{
    auto loaded = SoundServer::loaded();
    if (const auto *failed = std::get_if<MediaError>(&loaded))
        ADD_FAILURE() << failed->message.toStdString();
    return *std::get<SoundServer *>(loaded);
}

// A second and a half of 30 fps pictures, each frame's red 5 × its number, over a 440 Hz tone.
QString writeTonedMovie()
{
    const QString path = moviePath(QStringLiteral("toned.mov"));
    auto writer = std::get<std::shared_ptr<MediaWriter>>(FFmpegMediaWriter::create(path, MediaFileType::mov, {}));
    auto video = writer->makeVideoInput({320, 180});
    auto audio = writer->makeAudioInput({});
    writer->add(video);
    writer->add(audio);
    EXPECT_TRUE(writer->startWriting());
    writer->startSession(MediaTime::zero());
    for (int i = 0; i < playedFrames; ++i) {
        QImage picture(320, 180, QImage::Format_RGB32);
        picture.fill(QColor(5 * i, 40, 200));
        appendAll(*video, frameBuffer(picture, i * second / 30));
        appendAll(*audio, toneBuffer(440, i * 1470, 1470, i * second / 30));
    }
    EXPECT_EQ(finish(*writer), MediaWriterStatus::completed);
    return path;
}

// What the null sink plays, heard through its monitor.
class SinkListener {
public:
    SinkListener()
        : m_stream(soundServer().makeInput(SoundInput::Source::systemAudio, [this](SampleBufferRef buffer) { keep(*buffer); }, {}))
    {
    }
    std::optional<MediaError> start() { return m_stream->start(); }
    std::vector<float> left()
    {
        m_stream->stop();
        std::lock_guard lock(m_mutex);
        return m_left;
    }

private:
    void keep(const SampleBuffer &buffer)
    {
        const auto *samples = reinterpret_cast<const float *>(buffer.audio->bytes.get());
        std::lock_guard lock(m_mutex);
        for (std::size_t i = 0; i < buffer.audio->byteCount / sizeof(float); i += 2)
            m_left.push_back(samples[i]);
    }

    std::unique_ptr<SoundInput> m_stream;
    std::mutex m_mutex;
    std::vector<float> m_left;
};

} // namespace

TEST(FFmpegMoviePlayerSound, PlaysThroughTheSoundServerOnItsClock)
{
    const QString path = writeTonedMovie();
    QtScheduler scheduler;
    FFmpegMoviePlayer player(path, scheduler, soundServer().makeOutput());
    std::vector<QString> notices;
    player.onNotice = [&](const QString &line) { notices.push_back(line); };
    SinkListener listener;
    ASSERT_EQ(listener.start(), std::nullopt);

    QEventLoop loop;
    std::vector<double> heard;
    player.addPeriodicTimeObserver(0.03, [&](double seconds) {
        heard.push_back(seconds);
        if (player.timeControlStatus() == TimeControlStatus::paused && heard.size() > 1)
            loop.quit();
    });
    QTimer::singleShot(20'000, &loop, &QEventLoop::quit);
    QElapsedTimer elapsed;
    elapsed.start();
    player.play();
    loop.exec();

    EXPECT_TRUE(notices.empty()) << notices.front().toStdString();
    EXPECT_EQ(player.timeControlStatus(), TimeControlStatus::paused);
    EXPECT_FALSE(player.isDecoding());
    // Played in real time: the sound took its length, and the observer ran all along.
    EXPECT_GE(elapsed.elapsed(), 1400);
    EXPECT_GT(heard.size(), 30u);
    EXPECT_TRUE(std::is_sorted(heard.begin(), heard.end()));
    EXPECT_DOUBLE_EQ(heard.back(), player.duration());
    EXPECT_EQ(int(std::lround(QColor(player.latestPicture().pixel(160, 90)).red() / 5.0)), playedFrames - 1);

    const std::vector<float> played = listener.left();
    using tavrix::test::toneStrength;
    EXPECT_GT(toneStrength(played, 440, SoundInput::sampleRate), 100 * toneStrength(played, 880, SoundInput::sampleRate));
}

TEST(FFmpegMoviePlayerSound, PausingStopsTheDecodingAndKeepsTheTime)
{
    const QString path = writeTonedMovie();
    QtScheduler scheduler;
    FFmpegMoviePlayer player(path, scheduler, soundServer().makeOutput());
    QEventLoop loop;
    player.onPicture = [&] {
        if (player.currentTime() > 0.3)
            loop.quit();
    };
    QTimer::singleShot(20'000, &loop, &QEventLoop::quit);
    player.play();
    loop.exec();
    player.pause();
    EXPECT_FALSE(player.isDecoding());
    EXPECT_EQ(player.readyPictureCount(), 0u);
    const double paused = player.currentTime();
    EXPECT_GT(paused, 0.3);
    EXPECT_LT(paused, 1.0);
    QTimer::singleShot(200, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(player.currentTime(), paused);
    EXPECT_EQ(player.timeControlStatus(), TimeControlStatus::paused);
}
