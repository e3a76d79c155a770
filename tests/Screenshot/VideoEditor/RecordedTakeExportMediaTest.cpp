#include "DAVev/Screenshot/Recording/ScreenRecorder.h"
#include "DAVev/Screenshot/VideoEditor/ExportPlan.h"
#include "DAVev/Screenshot/VideoEditor/ReaderWriterExport.h"
#include "DAVev/Screenshot/VideoEditor/VideoAnnotationRenderer.h"
#include "DAVev/Screenshot/VideoEditor/VideoEditorController.h"
#include "DAVev/Screenshot/VideoEditor/VideoEditorView.h"
#include "Platform/Media/FFmpegFrameGrabber.h"
#include "Platform/Media/FFmpegMediaWriterFactory.h"
#include "Platform/Media/FFmpegMovieAssets.h"
#include "Platform/Media/FFmpegMoviePlayer.h"

#include "tests/Media/MovieProbe.h"
#include "tests/Media/RecordingFixtures.h"
#include "tests/Screenshot/Recording/CountedCapture.h"
#include "tests/Support/FakeAirDrop.h"
#include "tests/Support/FakeSoundOutput.h"
#include "tests/Support/FakeWindowSystem.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/PaintedWindow.h"
#include "tests/Support/ThreadNames.h"

#include <QAbstractButton>
#include <QApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <mutex>
#include <thread>

namespace tavrix {
namespace {

using test::MainThread;

constexpr QSize takeSize(320, 240);
constexpr double takeSeconds = 4;

// The left half an animated solid, so that every capture tick has a new picture; the right half
// vertical stripes of 4 pixels, detail that a mosaic cell of 10 pixels cannot keep.
QImage takePicture(int step)
{
    QImage image(takeSize, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, x < image.width() / 2 ? qRgb(30, (step * 5) % 256, 160)
                                                       : (x / 4 % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0)));
    return image;
}

VideoAnnotation takeAnnotation(VideoAnnotation::Kind kind, std::vector<QPointF> points, RGBAColor color = RGBAColor::red)
{
    VideoAnnotation made;
    made.kind = kind;
    made.points = std::move(points);
    made.color = color;
    return made;
}

VideoAnnotation thickArrow()
{
    VideoAnnotation made = takeAnnotation(VideoAnnotation::Kind::arrow, {{0.05, 0.2}, {0.45, 0.2}});
    made.thickness = StrokeThickness::thick;
    return made;
}
const VideoAnnotation takeMosaic = takeAnnotation(VideoAnnotation::Kind::mosaic, {{0.55, 0.1}, {0.95, 0.9}});
VideoAnnotation takeLabel()
{
    VideoAnnotation text = takeAnnotation(VideoAnnotation::Kind::text, {{0.05, 0.5}}, RGBAColor{1, 1, 0, 1});
    text.thickness = StrokeThickness::thick;
    text.text = QStringLiteral("Take");
    return text;
}

// Threads keep the last 15 bytes of their queue's name.
bool anyThreadStartingWith(const QString &queue)
{
    const QString prefix = queue.right(15);
    const QStringList names = test::threadNames();
    return std::any_of(names.begin(), names.end(), [&](const QString &name) { return name.startsWith(prefix); });
}

std::vector<const test::MovieTrack *> tracksOfType(const test::Movie &movie, AVMediaType type)
{
    std::vector<const test::MovieTrack *> out;
    for (const auto &track : movie.tracks)
        if (track.type == type)
            out.push_back(&track);
    return out;
}

// The mean absolute difference of two pictures over one area, per channel.
double meanDifferenceIn(const QImage &a, const QImage &b, const QRect &area)
{
    return test::meanDifference(a.copy(area), b.copy(area));
}

// How far the brightest and the darkest pixel of an area lie apart.
int contrastIn(const QImage &image, const QRect &area)
{
    int lowest = 255, highest = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const int grey = qGray(image.pixel(x, y));
            lowest = std::min(lowest, grey);
            highest = std::max(highest, grey);
        }
    return highest - lowest;
}

// Pixels of the text's yellow; the take's left half has a red of 30.
int yellowPixelsIn(const QImage &image, const QRect &area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel(image.pixel(x, y));
            count += pixel.red() > 150 && pixel.green() > 150;
        }
    return count;
}

class RecordedTakeExportMediaTest : public ::testing::Test {
protected:
    template <typename T>
    T finished(QCoro::Task<T> task)
    {
        std::optional<T> result;
        auto settle = [](QCoro::Task<T> running, std::optional<T> &into) -> QCoro::Task<void> {
            into = co_await std::move(running);
        };
        QCoro::Task<void> waiting = settle(std::move(task), result);
        mainThread.runUntil([&] { return result.has_value(); });
        return std::move(*result);
    }

    // A take of about four seconds of the animated window with both sound sources.
    QString record()
    {
        const QString file = test::TestHome::path() + QStringLiteral("/take.mov");
        test::PaintedWindow window(QPoint(100, 100), takePicture(0));
        const ScreenRecorder::Options options{true, true, 60, platform::MediaFileType::mov};
        std::exception_ptr failure;
        bool started = false;
        const platform::Screens::Screen screen{QRect(0, 0, 1440, 900), QRect(0, 0, 1440, 900), QString(), 1.0};
        QCoro::Task<void> starting =
            test::settle(recorder.start(QRectF(QPointF(100, 100), takeSize), screen, options, file, sessionID, {}), &failure, &started);
        mainThread.runUntil([&] { return started; });
        EXPECT_FALSE(failure);
        for (int step = 1;; ++step) {
            const int seen = delivered.completeFrames();
            window.paint(takePicture(step));
            mainThread.runUntil([&] { return delivered.completeFrames() > seen; });
            std::lock_guard lock(delivered.mutex);
            if ((delivered.lastFrameEnd - delivered.firstFrame).nanoseconds >= std::int64_t(takeSeconds * 1e9))
                break;
        }
        std::optional<QString> written;
        bool stopped = false;
        recorder.stop(sessionID, [&](std::optional<QString> path) {
            written = path;
            stopped = true;
        });
        mainThread.runUntil([&] { return stopped; });
        EXPECT_EQ(written, file);
        return file;
    }

    ExportPlan::Result exportTake(const QString &take, bool separate)
    {
        ExportPlan plan(assets, pipeline);
        const QString destination = test::TestHome::path() + (separate ? QStringLiteral("/separate.mov") : QStringLiteral("/mixed.mov"));
        return finished(plan.run({{600, 1800}, {takeMosaic, thickArrow(), takeLabel()}, take, destination, platform::MediaFileType::mov, separate}));
    }

    // The still the editor's mosaic preview grabs, from a grabber dropped after use as the
    // window drops it.
    QImage stillOf(const QString &take, double seconds)
    {
        platform::FFmpegFrameGrabber grabber(mainThread);
        const std::optional<QImage> still = finished(grabber.grab(take, {seconds, {}, 0, 0}));
        return still.value_or(QImage()).convertToFormat(QImage::Format_RGB32);
    }

    test::LogCapture log;
    MainThread mainThread;
    test::Delivered delivered;
    test::CountedStreams streams{delivered, mainThread};
    platform::FFmpegMediaWriterFactory writers;
    ScreenRecorder recorder{streams, writers, mainThread};
    std::uint64_t sessionID = recorder.prepareForNewRecording();
    platform::FFmpegMovieAssets assets{mainThread};
    ReaderWriterExport pipeline{mainThread};
};

TEST_F(RecordedTakeExportMediaTest, ARecordedTakeExportsItsSpanWithEveryAnnotationBurntIn)
{
    test::SinkTone sinkTone;
    test::TestMicrophone microphone;
    ASSERT_TRUE(microphone.isInPlace());
    const QString take = record();
    const platform::MovieInfoResult loaded = platform::FFmpegMovieAssets::read(take);
    ASSERT_TRUE(std::holds_alternative<platform::MovieInfo>(loaded));
    ASSERT_GE(std::get<platform::MovieInfo>(loaded).duration.value_or(0), 3.5);
    const QImage takeStill = stillOf(take, 1.5);
    ASSERT_EQ(takeStill.size(), takeSize);
    EXPECT_FALSE(anyThreadStartingWith(QStringLiteral("me.melnor.tavrix.editor.frames")));

    const QRect mosaicArea = VideoAnnotationRenderer::mosaicArea(takeMosaic, takeSize);
    const QRectF box = VideoAnnotationRenderer::normalizedBBox(takeLabel(), QSizeF(takeSize));
    const QRect textPixels(int(box.x() * takeSize.width()), int(box.y() * takeSize.height()),
                           int(box.width() * takeSize.width()), int(box.height() * takeSize.height()));

    for (const bool separate : {false, true}) {
        SCOPED_TRACE(separate ? "separate tracks" : "mixed");
        const ExportPlan::Result result = exportTake(take, separate);
        ASSERT_TRUE(std::holds_alternative<ExportPlan::Saved>(result)) << std::get<ExportPlan::Failed>(result).reason.toStdString();
        // Nothing of the export keeps running once it is done.
        EXPECT_FALSE(anyThreadStartingWith(QStringLiteral("me.melnor.tavrix.export."))) << test::threadNames().join(' ').toStdString();
        const QString path = std::get<ExportPlan::Saved>(result).path;
        const test::Movie movie = test::readMovie(path);
        ASSERT_TRUE(movie.opened);

        const auto video = tracksOfType(movie, AVMEDIA_TYPE_VIDEO);
        ASSERT_EQ(video.size(), 1u);
        EXPECT_EQ(video[0]->codec, AV_CODEC_ID_H264);
        EXPECT_EQ(QSize(video[0]->width, video[0]->height), takeSize);
        // The picture lasts the span exactly, though the take's frames come unevenly; the movie
        // too (its header counts milliseconds; copied sound may run on to its last AAC frame's end).
        EXPECT_NEAR(video[0]->streamSeconds, 2.0, 1e-9);
        EXPECT_NEAR(movie.seconds, 2.0, (separate ? 1024.0 / 44100 : 0) + 1e-3);
        const QImage picture = video[0]->lastPicture;
        ASSERT_EQ(picture.size(), takeSize);

        // The mosaic's cells are the take's stripes averaged; outside it the stripes stay sharp.
        const QImage expected = VideoAnnotationRenderer::pixelate(takeMosaic, takeStill);
        EXPECT_LT(meanDifferenceIn(picture, expected, mosaicArea), 12.0);
        EXPECT_GT(meanDifferenceIn(takeStill, expected, mosaicArea), 40.0);
        EXPECT_GT(contrastIn(picture, QRect(takeSize.width() / 2 + 2, 2, 12, 12)), 150);
        // The arrow's colour at its midpoint, the text in its place.
        const QColor middle(picture.pixel(int(0.25 * takeSize.width()), int(0.2 * takeSize.height())));
        EXPECT_GT(middle.red(), 180);
        EXPECT_LT(middle.blue(), 110);
        EXPECT_GT(yellowPixelsIn(picture, textPixels), 30);
        EXPECT_EQ(yellowPixelsIn(takeStill, textPixels), 0);

        const auto sound = tracksOfType(movie, AVMEDIA_TYPE_AUDIO);
        using test::toneStrength;
        if (separate) {
            ASSERT_EQ(sound.size(), 2u);
            EXPECT_GT(toneStrength(sound[0]->left, test::systemTone, 44100), 10 * toneStrength(sound[0]->left, test::microphoneTone, 44100));
            EXPECT_GT(toneStrength(sound[1]->left, test::microphoneTone, 44100), 10 * toneStrength(sound[1]->left, test::systemTone, 44100));
            EXPECT_TRUE(log.events().contains("record: export wrote 2 audio track(s) from 2 source(s)"));
        } else {
            ASSERT_EQ(sound.size(), 1u);
            EXPECT_EQ(sound[0]->codec, AV_CODEC_ID_AAC);
            const double between = toneStrength(sound[0]->left, 660, 44100);
            EXPECT_GT(toneStrength(sound[0]->left, test::systemTone, 44100), 10 * between);
            EXPECT_GT(toneStrength(sound[0]->left, test::microphoneTone, 44100), 10 * between);
            EXPECT_NEAR(double(sound[0]->left.size()), 2 * 44100, 1024);
            EXPECT_TRUE(log.events().contains("record: export wrote 1 audio track(s) from 2 source(s)"));
        }
    }
    // A player of the last export, paused, leaves nothing behind to tick.
    test::ManualScheduler clock{0};
    platform::FFmpegMoviePlayer player(test::TestHome::path() + QStringLiteral("/separate.mov"), clock,
                                       std::make_unique<test::FakeSoundOutput>(clock));
    ASSERT_TRUE(player.isOpen());
    EXPECT_NEAR(player.duration(), 2.0, 0.05);
    player.play();
    // The first picture is due at once; the decoding thread hands it over in real time.
    while (player.timeControlStatus() != platform::TimeControlStatus::playing) {
        std::this_thread::yield();
        clock.runPending();
    }
    clock.advance(0.1);
    player.pause();
    clock.runPending();
    EXPECT_EQ(clock.pendingCount(), 0u);
    EXPECT_FALSE(player.isDecoding());
    clock.advance(1);
    EXPECT_NEAR(player.currentTime(), 0.1, 1e-6);
    EXPECT_TRUE(log.errors().isEmpty()) << log.errors().join('\n').toStdString();
}

// What FFmpeg's decoders complain of, while the test listens.
QStringList &decoderErrors()
{
    static QStringList errors;
    return errors;
}

class DecoderErrorLog {
public:
    DecoderErrorLog() { av_log_set_callback(&DecoderErrorLog::heard); }
    ~DecoderErrorLog() { av_log_set_callback(av_log_default_callback); }

private:
    static void heard(void *from, int level, const char *format, va_list arguments)
    {
        if (level <= AV_LOG_ERROR) {
            char line[1024];
            int prefix = 1;
            va_list copy;
            va_copy(copy, arguments);
            av_log_format_line(from, level, format, copy, line, sizeof line, &prefix);
            va_end(copy);
            static std::mutex mutex;
            std::lock_guard lock(mutex);
            decoderErrors() << QString::fromUtf8(line).trimmed();
        }
        av_log_default_callback(from, level, format, arguments);
    }
};

// What the user keeps: the take saved untouched through the editor's Save, with both sound
// sources kept apart and mixed.
TEST_F(RecordedTakeExportMediaTest, ATwoSourceTakeSavedThroughTheEditorKeepsItsWholePicture)
{
    const DecoderErrorLog listening;
    test::SinkTone sinkTone;
    test::TestMicrophone microphone;
    ASSERT_TRUE(microphone.isInPlace());
    const QString take = record();
    const test::Movie recorded = test::readMovie(take);
    ASSERT_EQ(tracksOfType(recorded, AVMEDIA_TYPE_AUDIO).size(), 2u);
    const auto takeVideo = tracksOfType(recorded, AVMEDIA_TYPE_VIDEO);
    ASSERT_EQ(takeVideo.size(), 1u);
    EXPECT_EQ(takeVideo[0]->pictures, int(takeVideo[0]->decodeTimes.size()));

    test::FakeWindowSystem windowSystem;
    test::FakeAirDrop airDrop;
    platform::FFmpegFrameGrabber grabber(mainThread);
    VideoEditorServices services{mainThread, windowSystem, {}, airDrop, assets, grabber,
                                 [this](const QString &path) -> std::unique_ptr<platform::MoviePlayer> {
                                     return std::make_unique<platform::FFmpegMoviePlayer>(
                                         path, mainThread, std::make_unique<test::FakeSoundOutput>(mainThread));
                                 },
                                 pipeline};
    for (const bool separate : {false, true}) {
        SCOPED_TRACE(separate ? "separate tracks" : "mixed");
        const QString destination = test::TestHome::path() + (separate ? QStringLiteral("/Saved separate.mov") : QStringLiteral("/Saved mixed.mov"));
        std::optional<QString> saved;
        VideoEditorController editor(services, VideoEditorRequest{.fileType = platform::MediaFileType::mov, .destination = destination, .separateAudioTracks = separate},
                                     [&saved](const QString &path) { saved = path; }, [] {});
        editor.present();
        editor.attach(take);
        // Loaded as the user sees it: the length and the filmstrip.
        mainThread.runUntil([&] { return editor.view() && editor.view()->content() && !editor.view()->content()->state().thumbnails.empty(); });
        decoderErrors().clear();
        editor.view()->content()->saveButton()->click();
        mainThread.runUntil([&] { return saved.has_value(); });
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(decoderErrors().isEmpty()) << "no packet of another track reaches the picture's decoder:\n"
                                               << decoderErrors().join('\n').toStdString();

        const test::Movie movie = test::readMovie(*saved);
        ASSERT_TRUE(movie.opened);
        const auto video = tracksOfType(movie, AVMEDIA_TYPE_VIDEO);
        ASSERT_EQ(video.size(), 1u) << "the saved movie keeps its picture";
        EXPECT_EQ(QSize(video[0]->width, video[0]->height), takeSize);
        EXPECT_NEAR(video[0]->streamSeconds, takeVideo[0]->streamSeconds, 0.05);
        EXPECT_EQ(video[0]->pictures, int(video[0]->decodeTimes.size())) << "every picture decodes";
        ASSERT_EQ(video[0]->lastPicture.size(), takeSize);
        EXPECT_LT(test::meanDifference(video[0]->lastPicture, takeVideo[0]->lastPicture), 8.0);
        EXPECT_EQ(tracksOfType(movie, AVMEDIA_TYPE_AUDIO).size(), separate ? 2u : 1u);
    }
    EXPECT_TRUE(log.errors().isEmpty()) << log.errors().join('\n').toStdString();
}

} // namespace
} // namespace tavrix
