#include "Platform/Capture/X11CaptureStream.h"
#include "Platform/Media/FFmpegMediaWriter.h"
#include "Platform/Runtime/SerialQueue.h"

#include "tests/Media/MovieProbe.h"
#include "tests/Media/RecordingFixtures.h"
#include "tests/Support/PaintedWindow.h"
#include "tests/Support/Patience.h"
#include "tests/Support/TestCompositor.h"
#include "tests/Support/TestHome.h"

#include <QDir>
#include <QProcess>
#include <QTest>
#include <X11/Xlib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <future>
#include <string_view>
#include <unistd.h>

using namespace tavrix::platform;
using tavrix::test::TestCompositor;
using tavrix::test::microphoneTone;
using tavrix::test::PaintedWindow;
using tavrix::test::TestMicrophone;
using tavrix::test::SinkTone;
using tavrix::test::systemTone;

namespace {

QImage solid(QSize size, QRgb colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// What a stream delivered, counted on the queue, waited for by the test.
struct Delivered {
    std::mutex mutex;
    std::condition_variable changed;
    int complete = 0;
    int idle = 0;
    int audio = 0;
    int microphone = 0;
    MediaTime microphoneEnd = MediaTime::zero();
    QImage firstPicture;
    QImage lastPicture;
    std::vector<std::pair<MediaTime, bool>> screenTimes; // each screen buffer's time, and whether complete
    std::optional<MediaError> stoppedWith;

    void count(const SampleBufferRef &buffer, CaptureOutputType type)
    {
        std::lock_guard lock(mutex);
        if (type == CaptureOutputType::audio)
            ++audio;
        else if (type == CaptureOutputType::microphone) {
            ++microphone;
            microphoneEnd = std::max(microphoneEnd, buffer->end());
        } else {
            countFrame(*buffer);
        }
        changed.notify_all();
    }
    void countFrame(const SampleBuffer &frame)
    {
        screenTimes.emplace_back(frame.presentationTime, frame.frameStatus == FrameStatus::complete);
        if (frame.frameStatus != FrameStatus::complete) {
            ++idle;
            return;
        }
        lastPicture = QImage(frame.video->pixels.get(), frame.video->width, frame.video->height, frame.video->bytesPerLine,
                             QImage::Format_RGB32)
                          .copy();
        if (complete++ == 0)
            firstPicture = lastPicture;
    }
    template <typename Predicate>
    void waitUntil(Predicate done)
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return done(*this); });
    }
};

std::optional<MediaError> startAndWait(CaptureStream &stream)
{
    std::promise<std::optional<MediaError>> started;
    stream.startCapture([&started](std::optional<MediaError> error) { started.set_value(error); });
    return started.get_future().get();
}

void stopAndWait(CaptureStream &stream)
{
    std::promise<void> stopped;
    stream.stopCapture([&stopped](std::optional<MediaError>) { stopped.set_value(); });
    stopped.get_future().wait();
}

Screens::Screen testScreen()
{
    return {QRect(0, 0, 1440, 900), QRect(0, 0, 1440, 900), QString(), 1.0};
}

CaptureConfiguration configuration(int width, int height, bool audio, bool microphone)
{
    CaptureConfiguration config;
    config.sourceRect = QRectF(100, 100, width, height);
    config.width = width;
    config.height = height;
    config.capturesAudio = audio;
    config.capturesMicrophone = microphone;
    return config;
}

// Starts the stream with its buffers of `types` counted in `delivered`.
void startCounting(X11CaptureStream &stream, SerialQueue &queue, Delivered &delivered,
                   std::initializer_list<CaptureOutputType> types = {CaptureOutputType::screen})
{
    for (CaptureOutputType type : types)
        ASSERT_EQ(stream.addStreamOutput(type, queue,
                                         [&](const CaptureStream &, SampleBufferRef buffer, CaptureOutputType output) {
                                             delivered.count(buffer, output);
                                         }),
                  std::nullopt);
    ASSERT_EQ(startAndWait(stream), std::nullopt);
}

void warpPointer(Display *display, int x, int y)
{
    XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, x, y);
    XSync(display, False);
}

// Every case runs once on the bare server and once under xcompmgr.
class X11CaptureStreamTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        if (GetParam()) {
            ASSERT_TRUE(m_compositor.start()) << "xcompmgr did not take the display";
        }
    }

private:
    TestCompositor m_compositor;
};

} // namespace

// A region with both sound sources, written by the FFmpeg writer the way a take is.
TEST_P(X11CaptureStreamTest, RecordsARegionWithBothSoundSourcesIntoAMovie)
{
    SinkTone sinkTone;
    TestMicrophone microphone;
    ASSERT_TRUE(microphone.isInPlace());
    PaintedWindow window(QPoint(100, 100), solid({320, 240}, qRgb(200, 30, 30)));

    const QString path = tavrix::test::TestHome::path() + (GetParam() ? "/composited.mov" : "/region.mov");
    auto writer = std::get<std::shared_ptr<MediaWriter>>(FFmpegMediaWriter::create(path, MediaFileType::mov, {}));
    auto video = writer->makeVideoInput({320, 240});
    auto system = writer->makeAudioInput({});
    auto mic = writer->makeAudioInput({});
    for (const auto &input : {video, system, mic})
        writer->add(input);
    ASSERT_TRUE(writer->startWriting());

    SerialQueue queue("me.melnor.tavrix.recorder");
    Delivered delivered;
    bool sessionStarted = false;
    X11CaptureStream stream(CaptureFilter::display(testScreen(), {}), configuration(320, 240, true, true), {}, {});
    auto handler = [&](const CaptureStream &, SampleBufferRef buffer, CaptureOutputType type) {
        delivered.count(buffer, type);
        if (type == CaptureOutputType::screen) {
            if (buffer->frameStatus != FrameStatus::complete)
                return;
            if (!sessionStarted)
                writer->startSession(buffer->presentationTime);
            sessionStarted = true;
        }
        if (!sessionStarted)
            return;
        auto &input = type == CaptureOutputType::screen ? video : type == CaptureOutputType::audio ? system : mic;
        if (input->isReadyForMoreMediaData())
            input->append(buffer);
    };
    for (auto type : {CaptureOutputType::screen, CaptureOutputType::audio, CaptureOutputType::microphone})
        ASSERT_EQ(stream.addStreamOutput(type, queue, handler), std::nullopt);
    ASSERT_EQ(startAndWait(stream), std::nullopt);

    // Every picture the window shows is a change the stream must see.
    for (int i = 0; i < 40; ++i) {
        const int seen = delivered.complete;
        window.paint(solid({320, 240}, qRgb(200, 30 + i * 4, 30)));
        delivered.waitUntil([seen](const Delivered &d) { return d.complete > seen; });
    }
    delivered.waitUntil([](const Delivered &d) { return d.audio >= 50 && d.microphone >= 50; });
    stopAndWait(stream);
    queue.drain();
    std::promise<void> finished;
    writer->finishWriting([&finished] { finished.set_value(); });
    finished.get_future().wait();
    ASSERT_EQ(writer->status(), MediaWriterStatus::completed);

    EXPECT_LT(tavrix::test::meanDifference(delivered.firstPicture, solid({320, 240}, qRgb(200, 30, 30))), 2.0);
    const auto movie = tavrix::test::readMovie(path);
    ASSERT_EQ(movie.tracks.size(), 3u);
    EXPECT_EQ(movie.tracks[0].codec, AV_CODEC_ID_H264);
    EXPECT_EQ(movie.tracks[0].width % 2, 0);
    EXPECT_EQ(movie.tracks[0].height % 2, 0);
    EXPECT_LT(tavrix::test::meanDifference(movie.tracks[0].firstPicture, delivered.firstPicture), 8.0);
    for (size_t t = 1; t < 3; ++t)
        EXPECT_TRUE(tavrix::test::isRecordedAac(movie.tracks[t])) << "track " << t;
    for (const auto &track : movie.tracks)
        EXPECT_TRUE(tavrix::test::strictlyIncreasing(track.decodeTimes));
    using tavrix::test::toneStrength;
    EXPECT_GT(toneStrength(movie.tracks[1].left, systemTone, 44100), 10 * toneStrength(movie.tracks[1].left, microphoneTone, 44100));
    EXPECT_GT(toneStrength(movie.tracks[2].left, microphoneTone, 44100), 10 * toneStrength(movie.tracks[2].left, systemTone, 44100));
}

// A still screen gives idle ticks, which carry no picture.
TEST_P(X11CaptureStreamTest, AStillRegionGivesIdleTicks)
{
    PaintedWindow window(QPoint(100, 100), solid({64, 64}, qRgb(10, 120, 200)));
    // Under a compositing manager the window reaches the screen a moment after it is painted.
    std::unique_ptr<Display, int (*)(Display *)> display(XOpenDisplay(nullptr), XCloseDisplay);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return PaintedWindow::rootPixels(display.get(), QRect(110, 110, 1, 1)).pixel(0, 0) == qRgb(10, 120, 200); }, tavrix::test::patienceMs))
        << "the painted window never reached the screen";
    SerialQueue queue("me.melnor.tavrix.recorder");
    Delivered delivered;
    X11CaptureStream stream(CaptureFilter::display(testScreen(), {}), configuration(64, 64, false, false), {}, {});
    ASSERT_EQ(stream.addStreamOutput(CaptureOutputType::screen, queue,
                                     [&](const CaptureStream &, SampleBufferRef buffer, CaptureOutputType type) {
                                         EXPECT_TRUE(buffer->frameStatus == FrameStatus::complete || !buffer->video);
                                         delivered.count(buffer, type);
                                     }),
              std::nullopt);
    ASSERT_EQ(startAndWait(stream), std::nullopt);
    delivered.waitUntil([](const Delivered &d) { return d.complete >= 1 && d.idle >= 10; });
    const int before = delivered.complete;
    window.paint(solid({64, 64}, qRgb(250, 250, 0)));
    delivered.waitUntil([before](const Delivered &d) { return d.complete > before; });
    stopAndWait(stream);
    queue.drain();
    EXPECT_EQ(delivered.firstPicture.pixel(10, 10), qRgb(10, 120, 200));
}

// Drawing elsewhere on the screen is no change of the region: its ticks stay idle.
TEST_P(X11CaptureStreamTest, AChangeOutsideTheRegionLeavesItsTicksIdle)
{
    PaintedWindow inside(QPoint(100, 100), solid({64, 64}, qRgb(10, 120, 200)));
    PaintedWindow outside(QPoint(400, 300), solid({64, 64}, qRgb(200, 40, 40)));
    SerialQueue queue("me.melnor.tavrix.recorder");
    Delivered delivered;
    X11CaptureStream stream(CaptureFilter::display(testScreen(), {}), configuration(64, 64, false, false), {}, {});
    ASSERT_EQ(stream.addStreamOutput(CaptureOutputType::screen, queue,
                                     [&](const CaptureStream &, SampleBufferRef buffer, CaptureOutputType type) {
                                         delivered.count(buffer, type);
                                     }),
              std::nullopt);
    ASSERT_EQ(startAndWait(stream), std::nullopt);
    delivered.waitUntil([](const Delivered &d) { return d.complete >= 1 && d.idle >= 5; });
    const int complete = delivered.complete;
    for (int i = 0; i < 10; ++i) {
        outside.paint(solid({64, 64}, i % 2 ? qRgb(200, 40, 40) : qRgb(40, 200, 40)));
        // A few ticks after each picture, so its damage has reached the stream.
        const int idle = delivered.idle;
        delivered.waitUntil([idle](const Delivered &d) { return d.idle >= idle + 3; });
    }
    stopAndWait(stream);
    queue.drain();
    EXPECT_EQ(delivered.complete, complete);
}

// The pointer moving into a still region is a change, and the cursor is drawn where it is.
TEST(X11CaptureStreamCursor, APointerMovingIntoTheRegionGivesAFrameWithTheCursor)
{
    const QRgb colour = qRgb(10, 120, 200);
    PaintedWindow window(QPoint(100, 100), solid({64, 64}, colour));
    std::unique_ptr<Display, int (*)(Display *)> display(XOpenDisplay(nullptr), XCloseDisplay);
    warpPointer(display.get(), 600, 600);
    SerialQueue queue("me.melnor.tavrix.recorder");
    Delivered delivered;
    X11CaptureStream stream(CaptureFilter::display(testScreen(), {}), configuration(64, 64, false, false), {}, {});
    ASSERT_NO_FATAL_FAILURE(startCounting(stream, queue, delivered));
    delivered.waitUntil([](const Delivered &d) { return d.complete >= 1 && d.idle >= 5; });
    const int before = delivered.complete;
    warpPointer(display.get(), 132, 132);
    delivered.waitUntil([before](const Delivered &d) { return d.complete > before; });
    stopAndWait(stream);
    queue.drain();
    EXPECT_EQ(tavrix::test::meanDifference(delivered.firstPicture, solid({64, 64}, colour)), 0.0);
    int drawn = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            drawn += delivered.lastPicture.pixel(x, y) != colour;
    EXPECT_GT(drawn, 20);
    EXPECT_EQ(delivered.lastPicture.pixel(5, 5), colour) << "the cursor is drawn at the pointer only";
}

// One window, through its composite pixmap; closing it stops the stream with an error.
TEST_P(X11CaptureStreamTest, RecordsOneWindowUntilItCloses)
{
    auto window = std::make_unique<PaintedWindow>(QPoint(300, 200), solid({200, 100}, qRgb(0, 160, 90)));
    SerialQueue queue("me.melnor.tavrix.recorder");
    Delivered delivered;
    CaptureConfiguration config;
    config.width = 200;
    config.height = 100;
    X11CaptureStream stream(CaptureFilter::window(window->id()), config,
                            [&delivered](const CaptureStream &, std::optional<MediaError> error) {
                                std::lock_guard lock(delivered.mutex);
                                delivered.stoppedWith = error;
                                delivered.changed.notify_all();
                            },
                            {});
    ASSERT_EQ(stream.addStreamOutput(CaptureOutputType::screen, queue,
                                     [&](const CaptureStream &, SampleBufferRef buffer, CaptureOutputType type) { delivered.count(buffer, type); }),
              std::nullopt);
    ASSERT_EQ(startAndWait(stream), std::nullopt);
    delivered.waitUntil([](const Delivered &d) { return d.complete >= 1; });
    for (int i = 0; i < 5; ++i) {
        const int seen = delivered.complete;
        window->paint(solid({200, 100}, qRgb(0, 160, 90 + i * 20)));
        delivered.waitUntil([seen](const Delivered &d) { return d.complete > seen; });
    }
    // A window that changes size is fitted into the recorded size, keeping its aspect.
    std::unique_ptr<Display, int (*)(Display *)> display(XOpenDisplay(nullptr), XCloseDisplay);
    XResizeWindow(display.get(), window->id(), 100, 100);
    XSync(display.get(), False);
    window->paint(solid({100, 100}, qRgb(250, 250, 250)));
    delivered.waitUntil([](const Delivered &d) { return d.lastPicture.pixel(100, 50) == qRgb(250, 250, 250); });
    EXPECT_EQ(delivered.lastPicture.size(), QSize(200, 100));
    EXPECT_EQ(delivered.lastPicture.pixel(10, 50), qRgb(0, 0, 0));
    EXPECT_EQ(delivered.lastPicture.pixel(190, 50), qRgb(0, 0, 0));

    window.reset();
    delivered.waitUntil([](const Delivered &d) { return d.stoppedWith.has_value(); });
    EXPECT_EQ(delivered.stoppedWith->message, "the window was closed");
    stopAndWait(stream);
    queue.drain();
    EXPECT_LT(tavrix::test::meanDifference(delivered.firstPicture, solid({200, 100}, qRgb(0, 160, 90))), 1.0);
}

// Without MIT-SHM the frames, the window's pixmap too, are read with XGetImage; that is said once.
TEST(X11CaptureStreamPlain, ReadsFramesWithGetImageAndSaysSoOnce)
{
    PaintedWindow window(QPoint(100, 100), solid({64, 64}, qRgb(90, 20, 160)));
    struct Target {
        CaptureFilter filter;
        QRgb colour;
    };
    const Target targets[] = {{CaptureFilter::display(testScreen(), {}), qRgb(90, 20, 160)},
                              {CaptureFilter::window(window.id()), qRgb(90, 20, 160)}};
    for (const Target &target : targets) {
        SerialQueue queue("me.melnor.tavrix.recorder");
        Delivered delivered;
        QStringList notices;
        X11CaptureStream stream(target.filter, configuration(64, 64, false, false), {},
                                [&notices](const QString &line) { notices << line; }, X11CaptureStream::Transport::plainGetImage);
        ASSERT_EQ(stream.addStreamOutput(CaptureOutputType::screen, queue,
                                         [&](const CaptureStream &, SampleBufferRef buffer, CaptureOutputType type) { delivered.count(buffer, type); }),
                  std::nullopt);
        ASSERT_EQ(startAndWait(stream), std::nullopt);
        for (int i = 0; i < 3; ++i) {
            const int seen = delivered.complete;
            window.paint(solid({64, 64}, qRgb(90, 20, 160 + i)));
            delivered.waitUntil([seen](const Delivered &d) { return d.complete > seen; });
        }
        stopAndWait(stream);
        queue.drain();
        EXPECT_EQ(notices, QStringList{"no MIT-SHM: frames are read with XGetImage"});
        EXPECT_EQ(delivered.firstPicture.pixel(5, 5), target.colour);
    }
}

INSTANTIATE_TEST_SUITE_P(Compositing, X11CaptureStreamTest, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "UnderXcompmgr" : "Plain"; });

// The meter's stream: sound alone, with no X connection at all.
TEST(X11CaptureStreamAudio, AnAudioOnlyStreamNeedsNoDisplay)
{
    const QByteArray display = qgetenv("DISPLAY");
    qunsetenv("DISPLAY");
    SinkTone sinkTone;
    SerialQueue queue("me.melnor.tavrix.previewmeter");
    Delivered delivered;
    CaptureConfiguration config;
    config.width = config.height = 2;
    config.capturesAudio = true;
    X11CaptureStream stream(CaptureFilter::display(testScreen(), {}), config, {}, {});
    ASSERT_EQ(stream.addStreamOutput(CaptureOutputType::audio, queue,
                                     [&](const CaptureStream &, SampleBufferRef buffer, CaptureOutputType type) {
                                         EXPECT_EQ(buffer->audio->sampleRate, 44100);
                                         EXPECT_EQ(buffer->audio->channels, 2);
                                         delivered.count(buffer, type);
                                     }),
              std::nullopt);
    ASSERT_EQ(startAndWait(stream), std::nullopt);
    delivered.waitUntil([](const Delivered &d) { return d.audio >= 20; });
    stopAndWait(stream);
    queue.drain();
    qputenv("DISPLAY", display);
}

// With only the sink's monitor as default source there is no microphone to add.
TEST(X11CaptureStreamAudio, AMonitorIsNoMicrophone)
{
    QProcess::execute("pactl", {"set-default-source", "test_sink.monitor"});
    SerialQueue queue("me.melnor.tavrix.recorder");
    CaptureConfiguration config = configuration(64, 64, true, true);
    X11CaptureStream stream(CaptureFilter::display(testScreen(), {}), config, {}, {});
    const auto refused = stream.addStreamOutput(CaptureOutputType::microphone, queue, [](auto &&...) {});
    ASSERT_TRUE(refused.has_value());
    EXPECT_TRUE(refused->message.contains("no microphone"));
    EXPECT_EQ(stream.addStreamOutput(CaptureOutputType::audio, queue, [](auto &&...) {}), std::nullopt);
}

namespace {

// Sockets and threads of this process: an X or sound server connection is a socket.
struct Held {
    int sockets = 0;
    int captureThreads = 0;
    bool operator==(const Held &) const = default;
    friend std::ostream &operator<<(std::ostream &out, const Held &held)
    {
        return out << held.sockets << " sockets, " << held.captureThreads << " capture threads";
    }
};

Held heldNow()
{
    Held held;
    for (const QString &fd : QDir("/proc/self/fd").entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        char target[64] = {};
        const QByteArray link = QFile::encodeName("/proc/self/fd/" + fd);
        if (::readlink(link.constData(), target, sizeof target - 1) > 0 && std::string_view(target).starts_with("socket:"))
            ++held.sockets;
    }
    for (const QString &task : QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile name("/proc/self/task/" + task + "/comm");
        if (name.open(QIODevice::ReadOnly) && name.readAll().trimmed() == "tavrix.capture")
            ++held.captureThreads;
    }
    return held;
}

} // namespace

// Nothing is connected and no capture thread runs until the stream starts, and its connections
// are closed once it has stopped.
TEST(X11CaptureStreamIdle, ConnectsOnlyWhileItRuns)
{
    SinkTone sinkTone;
    TestMicrophone microphone;
    ASSERT_TRUE(microphone.isInPlace());
    PaintedWindow window(QPoint(100, 100), solid({64, 64}, qRgb(10, 120, 200)));
    SerialQueue queue("me.melnor.tavrix.recorder");
    queue.sync([] {}); // the queue's own thread, before counting
    Delivered delivered;
    const Held idle = heldNow();
    {
        X11CaptureStream stream(CaptureFilter::display(testScreen(), {}), configuration(64, 64, true, true), {}, {});
        for (auto type : {CaptureOutputType::screen, CaptureOutputType::audio, CaptureOutputType::microphone})
            ASSERT_EQ(stream.addStreamOutput(type, queue,
                                             [&](const CaptureStream &, SampleBufferRef buffer, CaptureOutputType output) {
                                                 delivered.count(buffer, output);
                                             }),
                      std::nullopt);
        EXPECT_EQ(heldNow(), idle);
        ASSERT_EQ(startAndWait(stream), std::nullopt);
        delivered.waitUntil([](const Delivered &d) { return d.complete >= 1 && d.audio >= 5 && d.microphone >= 5; });
        const Held running = heldNow();
        EXPECT_GE(running.sockets, idle.sockets + 2) << "the display and the sound server";
        EXPECT_EQ(running.captureThreads, 1);
        stopAndWait(stream);
        EXPECT_EQ(heldNow().sockets, idle.sockets);
    }
    queue.drain();
}

// A recorder still busy when the stop comes has had the sound up to the stop by the stop's
// completion: the stream ends, and the completion waits until the queue has handed on what it holds.
TEST(X11CaptureStreamAudio, TheStopCompletesOnceABusyQueueHasHandedOnTheSoundUpToTheStop)
{
    SinkTone sinkTone;
    TestMicrophone microphone;
    ASSERT_TRUE(microphone.isInPlace());
    CaptureConfiguration config;
    config.width = config.height = 2;
    config.capturesAudio = true;
    config.capturesMicrophone = true;
    X11CaptureStream stream(CaptureFilter::display(testScreen(), {}), config, {}, {});
    SerialQueue busy("me.melnor.tavrix.recorder");
    SerialQueue idle("me.melnor.tavrix.previewmeter");
    Delivered delivered;
    const auto count = [&](const CaptureStream &, SampleBufferRef buffer, CaptureOutputType type) { delivered.count(buffer, type); };
    ASSERT_EQ(stream.addStreamOutput(CaptureOutputType::microphone, busy, count), std::nullopt);
    ASSERT_EQ(stream.addStreamOutput(CaptureOutputType::audio, idle, count), std::nullopt);
    ASSERT_EQ(startAndWait(stream), std::nullopt);
    delivered.waitUntil([](const Delivered &d) { return d.microphone >= 5; });

    // The microphone's queue is held while the system audio, on its own queue, counts a fifth of
    // a second going by, and until the capture thread has ended.
    std::promise<void> release;
    busy.async([held = release.get_future().share()] { held.wait(); });
    const int audioBefore = [&] {
        std::lock_guard lock(delivered.mutex);
        return delivered.audio;
    }();
    delivered.waitUntil([&](const Delivered &d) { return d.audio >= audioBefore + 20; });
    const MediaTime stoppedAt = MediaTime::now();
    std::promise<MediaTime> completedWith;
    stream.stopCapture([&](std::optional<MediaError>) {
        std::lock_guard lock(delivered.mutex);
        completedWith.set_value(delivered.microphoneEnd);
    });
    ASSERT_TRUE(QTest::qWaitFor([] { return heldNow().captureThreads == 0; }, tavrix::test::patienceMs));
    release.set_value();
    const MediaTime heardAtCompletion = completedWith.get_future().get();
    busy.drain();
    idle.drain();
    EXPECT_GE(heardAtCompletion.nanoseconds, (stoppedAt - MediaTime::fromRational(1, 20)).nanoseconds)
        << "the microphone's sound ends " << (stoppedAt - heardAtCompletion).nanoseconds / 1'000'000 << " ms before the stop";
}

namespace {

// Shared-memory segments this process made of one frame's size: the capture pool's frames.
int poolFrames(qint64 frameBytes)
{
    QFile table(QStringLiteral("/proc/sysvipc/shm"));
    if (!table.open(QIODevice::ReadOnly))
        return -1;
    table.readLine(); // the header
    int frames = 0;
    while (!table.atEnd()) {
        const QList<QByteArray> fields = table.readLine().simplified().split(' ');
        if (fields.size() > 4 && fields[3].toLongLong() == frameBytes && fields[4].toLongLong() == getpid())
            ++frames;
    }
    return frames;
}

} // namespace

// The whole pool is made before the start completes: making a frame and first using its memory
// costs several ticks' time, which the first ticks of every take would otherwise lose.
TEST(X11CaptureStreamPool, ThePoolIsMadeBeforeTheStartCompletes)
{
    PaintedWindow window(QPoint(100, 100), solid({64, 64}, qRgb(10, 120, 200)));
    SerialQueue queue("me.melnor.tavrix.recorder");
    const CaptureConfiguration config = configuration(64, 64, false, false);
    const qint64 frameBytes = 64 * 64 * 4;
    X11CaptureStream stream(CaptureFilter::display(testScreen(), {}), config, {}, {});
    ASSERT_EQ(stream.addStreamOutput(CaptureOutputType::screen, queue, [](auto &&...) {}), std::nullopt);
    EXPECT_EQ(poolFrames(frameBytes), 0);
    ASSERT_EQ(startAndWait(stream), std::nullopt);
    EXPECT_EQ(poolFrames(frameBytes), config.queueDepth);
    stopAndWait(stream);
    queue.drain();
}

// A tick waits for the X server once at most: a changed region is grabbed in the same round trip
// that reads the pointer, a still one only asks where the pointer is, or nothing when no cursor
// is drawn. Every wait is a turn behind whatever else the server is busy with.
TEST(X11CaptureStreamRoundTrips, EachTickWaitsForTheServerOnceAtMost)
{
    PaintedWindow window(QPoint(100, 100), solid({64, 64}, qRgb(10, 120, 200)));
    std::unique_ptr<Display, int (*)(Display *)> display(XOpenDisplay(nullptr), XCloseDisplay);
    warpPointer(display.get(), 600, 600);
    const struct {
        const char *name;
        bool showsCursor;
    } cases[] = {{"with the cursor", true}, {"without the cursor", false}};
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        SerialQueue queue("me.melnor.tavrix.recorder");
        Delivered delivered;
        CaptureConfiguration config = configuration(64, 64, false, false);
        config.showsCursor = testCase.showsCursor;
        X11CaptureStream stream(CaptureFilter::display(testScreen(), {}), config, {}, {});
        ASSERT_NO_FATAL_FAILURE(startCounting(stream, queue, delivered));
        for (int i = 0; i < 10; ++i) {
            const int seen = delivered.complete;
            window.paint(solid({64, 64}, qRgb(10, 120, 200 - i)));
            delivered.waitUntil([seen](const Delivered &d) { return d.complete > seen; });
            const int idle = delivered.idle;
            delivered.waitUntil([idle](const Delivered &d) { return d.idle >= idle + 2; });
        }
        stopAndWait(stream);
        queue.drain();
        // The stop may drop one tick's frame before it is counted here.
        const long counted = delivered.complete + (testCase.showsCursor ? delivered.idle : 0);
        EXPECT_GE(stream.roundTrips(), counted);
        // The first tick also reads the cursor's image and the pointer before its grab.
        EXPECT_LE(stream.roundTrips(), counted + (testCase.showsCursor ? 3 : 1))
            << delivered.complete << " complete and " << delivered.idle << " idle ticks";
    }
}

// While the region changes on every tick, the pointer's position comes with each picture: the
// cursor is drawn where the pointer is now, not where it was when the region last stood still.
TEST(X11CaptureStreamCursor, AChangingRegionDrawsTheCursorWhereThePointerIsNow)
{
    const QRgb colours[] = {qRgb(10, 120, 200), qRgb(10, 120, 201)};
    PaintedWindow window(QPoint(100, 100), solid({64, 64}, colours[0]));
    std::unique_ptr<Display, int (*)(Display *)> display(XOpenDisplay(nullptr), XCloseDisplay);
    warpPointer(display.get(), 110, 110);
    SerialQueue queue("me.melnor.tavrix.recorder");
    Delivered delivered;
    X11CaptureStream stream(CaptureFilter::display(testScreen(), {}), configuration(64, 64, false, false), {}, {});
    ASSERT_NO_FATAL_FAILURE(startCounting(stream, queue, delivered));
    delivered.waitUntil([](const Delivered &d) { return d.complete >= 1 && d.idle >= 3; });
    // Painted without a pause, so no tick finds the region still and asks for the pointer alone.
    int painted = 0;
    const auto paintUntil = [&](int frames) {
        const int until = [&] {
            std::lock_guard lock(delivered.mutex);
            return delivered.complete + frames;
        }();
        for (;;) {
            {
                std::lock_guard lock(delivered.mutex);
                if (delivered.complete >= until)
                    return;
            }
            window.paint(solid({64, 64}, colours[++painted % 2]));
        }
    };
    paintUntil(3);
    warpPointer(display.get(), 150, 150);
    paintUntil(5);
    stopAndWait(stream);
    queue.drain();
    const QImage last = delivered.lastPicture;
    const QRgb shown = last.pixel(63, 0);
    ASSERT_TRUE(shown == colours[0] || shown == colours[1]);
    const auto drawnAround = [&](QPoint centre) {
        int drawn = 0;
        for (int y = centre.y() - 8; y <= centre.y() + 8; ++y)
            for (int x = centre.x() - 8; x <= centre.x() + 8; ++x)
                drawn += QRect(0, 0, 64, 64).contains(x, y) && last.pixel(x, y) != shown;
        return drawn;
    };
    EXPECT_GT(drawnAround({50, 50}), 20) << "the cursor is drawn at the pointer";
    EXPECT_EQ(drawnAround({10, 10}), 0) << "and not where the pointer was";
}

namespace {

// What a server stall is ended by: the client holding it lets go, or the stream is stopped first.
enum class StallEnd { released, stoppedDuringIt };

// The largest step between two delivered frames' times, in frame intervals.
int64_t widestStep(const std::vector<std::pair<MediaTime, bool>> &times, MediaTime interval)
{
    int64_t widest = 0;
    for (size_t i = 1; i < times.size(); ++i)
        widest = std::max(widest, (times[i].first - times[i - 1].first).nanoseconds / interval.nanoseconds);
    return widest;
}

} // namespace

// A server that answers nothing for a while (here another client holds it grabbed) costs no
// deadline: the ticks of the stall send their requests, the grabs wait in frames of the pool, and
// each frame comes out after the stall stamped with the deadline it was asked for. A stop during
// the stall drops the replies still to come and lets go of every frame.
TEST(X11CaptureStreamStall, AStalledServerDelaysFramesButLosesNoDeadline)
{
    SinkTone sinkTone; // its buffers keep coming while the X server answers nothing: the test's clock
    PaintedWindow window(QPoint(100, 100), solid({64, 64}, qRgb(10, 120, 200)));
    std::unique_ptr<Display, int (*)(Display *)> holder(XOpenDisplay(nullptr), XCloseDisplay);
    warpPointer(holder.get(), 600, 600);
    const struct {
        const char *name;
        StallEnd end;
    } cases[] = {{"released", StallEnd::released}, {"stopped during the stall", StallEnd::stoppedDuringIt}};
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        SerialQueue queue("me.melnor.tavrix.recorder");
        Delivered delivered;
        const CaptureConfiguration config = configuration(64, 64, true, false);
        X11CaptureStream stream(CaptureFilter::display(testScreen(), {}), config, {}, {});
        ASSERT_NO_FATAL_FAILURE(startCounting(stream, queue, delivered, {CaptureOutputType::screen, CaptureOutputType::audio}));
        delivered.waitUntil([](const Delivered &d) { return d.complete >= 1 && d.idle >= 3 && d.audio >= 5; });
        const auto awaitSound = [&delivered](int buffers) {
            const int from = delivered.audio;
            delivered.waitUntil([&](const Delivered &d) { return d.audio >= from + buffers; });
        };

        XGrabServer(holder.get());
        XSync(holder.get(), False);
        const MediaTime stallStart = MediaTime::now();
        // Drawn by the client holding the server: the stream hears of the damage, but its
        // requests wait. Each picture lasts about two ticks.
        GC gc = XCreateGC(holder.get(), window.id(), 0, nullptr);
        for (unsigned long blue = 201; blue <= 203; ++blue) {
            XSetForeground(holder.get(), gc, (120ul << 8) | (10ul << 16) | blue);
            XFillRectangle(holder.get(), window.id(), gc, 0, 0, 64, 64);
            XSync(holder.get(), False);
            awaitSound(3);
        }
        const MediaTime paintedUntil = MediaTime::now();
        awaitSound(30);
        XFreeGC(holder.get(), gc);
        const MediaTime stallEnd = MediaTime::now();
        std::promise<void> stopped;
        if (testCase.end == StallEnd::stoppedDuringIt)
            stream.stopCapture([&stopped](std::optional<MediaError>) { stopped.set_value(); });
        XUngrabServer(holder.get());
        XSync(holder.get(), False);
        if (testCase.end == StallEnd::released) {
            delivered.waitUntil([stallEnd](const Delivered &d) { return d.screenTimes.back().first > stallEnd; });
            stream.stopCapture([&stopped](std::optional<MediaError>) { stopped.set_value(); });
        }
        stopped.get_future().wait();
        const size_t atStop = [&] {
            std::lock_guard lock(delivered.mutex);
            return delivered.screenTimes.size();
        }();
        queue.drain();
        EXPECT_EQ(delivered.screenTimes.size(), atStop) << "no frame after the stop";
        for (size_t i = 1; i < delivered.screenTimes.size(); ++i)
            ASSERT_LT(delivered.screenTimes[i - 1].first, delivered.screenTimes[i].first) << "frame " << i;
        EXPECT_EQ(stream.skippedTicks(), 0);
        if (testCase.end == StallEnd::released) {
            // The stall lasted some 20 ticks: each has its frame, idle or complete.
            EXPECT_LE(widestStep(delivered.screenTimes, config.minimumFrameInterval), 4);
            const auto grabbedInStall = std::count_if(delivered.screenTimes.begin(), delivered.screenTimes.end(), [&](const auto &frame) {
                return frame.second && frame.first >= stallStart && frame.first <= paintedUntil;
            });
            EXPECT_GE(grabbedInStall, 2) << "several grabs wait for the server at once";
        }
        // Every frame of the pool was let go (the server's hold too, once it has seen the close).
        XSync(holder.get(), False);
        EXPECT_EQ(poolFrames(64 * 64 * 4), 0);
    }
}
