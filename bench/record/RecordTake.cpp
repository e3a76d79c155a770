// One take of the screen recorder in a process of its own, driven through its own API with the
// production capture stream and movie writer: the whole 1920x1080 screen at 60 fps with the
// system audio and the microphone, into a mov. tavrix-record-bench runs it pinned to two cores:
//   tavrix-record-bench-take <new file.mov>
// Prints "started" once the take runs, stops at a line (or the end) on stdin, then prints the
// stop's time to a written file and what the recorder dropped on the way.
#include "ScreenScene.h"

#include "DAVev/Screenshot/Recording/RecordingStartError.h"
#include "DAVev/Screenshot/Recording/ScreenRecorder.h"
#include "Platform/Capture/X11CaptureStream.h"
#include "Platform/Media/FFmpegMediaWriterFactory.h"
#include "Platform/Runtime/QtScheduler.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <unistd.h>

using namespace tavrix;
using platform::CaptureOutputType;

namespace {

struct Counters {
    std::atomic<long> complete{0}, idle{0}, lateTicks{0};
    std::atomic<long> queueDrops[3]{0, 0, 0};
    std::atomic<long long> lastFrame{-1};
    std::atomic<long> skippedTicks{0};
    std::atomic<long> roundTrips{0};
};

// A writer's input that counts the buffers refused because its queue was full.
class CountingInput final : public platform::MediaWriterInput {
public:
    CountingInput(std::shared_ptr<platform::MediaWriterInput> inner, std::atomic<long> &drops)
        : inner(std::move(inner)), m_drops(drops)
    {
    }
    platform::MediaType mediaType() const override { return inner->mediaType(); }
    void setExpectsMediaDataInRealTime(bool realTime) override { inner->setExpectsMediaDataInRealTime(realTime); }
    bool isReadyForMoreMediaData() const override
    {
        const bool ready = inner->isReadyForMoreMediaData();
        if (!ready)
            ++m_drops;
        return ready;
    }
    bool append(platform::SampleBufferRef buffer) override { return inner->append(std::move(buffer)); }
    void markAsFinished() override { inner->markAsFinished(); }

    const std::shared_ptr<platform::MediaWriterInput> inner;

private:
    std::atomic<long> &m_drops;
};

// The FFmpeg writer with counted inputs. The recorder makes the video input first, then the
// system audio's, then the microphone's.
class CountingWriter final : public platform::MediaWriter {
public:
    CountingWriter(std::shared_ptr<platform::MediaWriter> inner, Counters &counters)
        : m_inner(std::move(inner)), m_counters(counters)
    {
    }
    std::shared_ptr<platform::MediaWriterInput> makeVideoInput(const platform::VideoSettings &settings) override
    {
        return std::make_shared<CountingInput>(m_inner->makeVideoInput(settings), m_counters.queueDrops[0]);
    }
    std::shared_ptr<platform::MediaWriterInput> makeAudioInput(const platform::AudioSettings &settings) override
    {
        const int track = std::min(++m_audioInputs, 2);
        return std::make_shared<CountingInput>(m_inner->makeAudioInput(settings), m_counters.queueDrops[track]);
    }
    std::optional<platform::MediaError> refusalToAdd(const platform::MediaWriterInput &input) const override
    {
        return m_inner->refusalToAdd(*static_cast<const CountingInput &>(input).inner);
    }
    void add(std::shared_ptr<platform::MediaWriterInput> input) override
    {
        m_inner->add(std::static_pointer_cast<CountingInput>(input)->inner);
    }
    bool startWriting() override { return m_inner->startWriting(); }
    void startSession(platform::MediaTime sourceTime) override { m_inner->startSession(sourceTime); }
    void finishWriting(std::function<void()> completion) override { m_inner->finishWriting(std::move(completion)); }
    void cancelWriting() override { m_inner->cancelWriting(); }
    platform::MediaWriterStatus status() const override { return m_inner->status(); }
    std::optional<platform::MediaError> error() const override { return m_inner->error(); }

private:
    std::shared_ptr<platform::MediaWriter> m_inner;
    Counters &m_counters;
    int m_audioInputs = 0;
};

class CountingWriters final : public platform::MediaWriterFactory {
public:
    explicit CountingWriters(Counters &counters) : m_counters(counters) {}
    platform::MediaWriterResult create(const QString &path, platform::MediaFileType fileType) override
    {
        platform::MediaWriterResult made = m_writers.create(path, fileType);
        if (auto *writer = std::get_if<std::shared_ptr<platform::MediaWriter>>(&made))
            return std::shared_ptr<platform::MediaWriter>(std::make_shared<CountingWriter>(*writer, m_counters));
        return made;
    }

private:
    Counters &m_counters;
    platform::FFmpegMediaWriterFactory m_writers;
};

// The X11 stream, passed through to count the frames it delivers (complete or idle), the ticks
// its thread woke too late for, the ticks skipped for want of a free frame, and the X server
// replies its ticks waited for.
class CountingStream final : public platform::CaptureStream {
public:
    CountingStream(std::shared_ptr<platform::X11CaptureStream> inner, Counters &counters)
        : m_inner(std::move(inner)), m_counters(counters)
    {
    }
    std::optional<platform::MediaError> addStreamOutput(CaptureOutputType type, platform::SerialQueue &queue,
                                                        SampleHandler handler) override
    {
        return m_inner->addStreamOutput(type, queue, [this, handler](const CaptureStream &, platform::SampleBufferRef buffer,
                                                                     CaptureOutputType delivered) {
            if (delivered == CaptureOutputType::screen)
                count(*buffer);
            handler(*this, std::move(buffer), delivered);
        });
    }
    std::optional<platform::MediaError> removeStreamOutput(CaptureOutputType type) override
    {
        return m_inner->removeStreamOutput(type);
    }
    void startCapture(Completion completion) override { m_inner->startCapture(std::move(completion)); }
    void stopCapture(Completion completion) override
    {
        m_inner->stopCapture([this, completion](std::optional<platform::MediaError> error) {
            m_counters.skippedTicks = m_inner->skippedTicks();
            m_counters.roundTrips = m_inner->roundTrips();
            completion(std::move(error));
        });
    }

private:
    void count(const platform::SampleBuffer &frame)
    {
        ++(frame.frameStatus == platform::FrameStatus::complete ? m_counters.complete : m_counters.idle);
        const long long at = frame.presentationTime.nanoseconds;
        const long long interval = frame.duration.nanoseconds;
        const long long previous = m_counters.lastFrame.exchange(at);
        if (previous >= 0 && interval > 0)
            m_counters.lateTicks += long((at - previous + interval / 2) / interval - 1);
    }

    std::shared_ptr<platform::X11CaptureStream> m_inner;
    Counters &m_counters;
};

class CountingStreams final : public platform::CaptureStreamFactory {
public:
    explicit CountingStreams(Counters &counters) : m_counters(counters) {}
    std::shared_ptr<platform::CaptureStream> create(const platform::CaptureFilter &filter,
                                                    const platform::CaptureConfiguration &configuration,
                                                    StopHandler onStoppedWithError) override
    {
        // The stream the recorder knows is the counting one, made after the inner stream.
        auto outer = std::make_shared<std::weak_ptr<CountingStream>>();
        auto inner = std::static_pointer_cast<platform::X11CaptureStream>(m_streams.create(
            filter, configuration,
            [outer, onStoppedWithError](const platform::CaptureStream &, std::optional<platform::MediaError> error) {
                if (auto stream = outer->lock())
                    onStoppedWithError(*stream, std::move(error));
            }));
        auto counted = std::make_shared<CountingStream>(inner, m_counters);
        *outer = counted;
        return counted;
    }

private:
    Counters &m_counters;
    platform::X11CaptureStreamFactory m_streams;
};

QCoro::Task<void> take(ScreenRecorder &recorder, std::uint64_t session, QString path, bool *running)
{
    const platform::Screens::Screen screen{QRect(0, 0, bench::sceneWidth, bench::sceneHeight),
                                           QRect(0, 0, bench::sceneWidth, bench::sceneHeight), QString(), 1.0};
    const ScreenRecorder::Options options{true, true, 60, platform::MediaFileType::mov};
    try {
        co_await recorder.start(QRectF(screen.frame), screen, options, path, session, {});
        *running = true;
        std::printf("started\n");
    } catch (const RecordingStartError &error) {
        std::printf("failed to start: %s\n", error.what());
        QCoreApplication::exit(1);
    }
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: tavrix-record-bench-take <new file.mov>\n");
        return 2;
    }
    platform::QtScheduler scheduler;
    Counters counters;
    CountingStreams streams(counters);
    CountingWriters writers(counters);
    ScreenRecorder recorder(streams, writers, scheduler);
    recorder.onStopped = [](const platform::MediaError &error) {
        std::printf("failed: the capture stopped by itself: %s\n", qPrintable(error.message));
        QCoreApplication::exit(1);
    };
    const std::uint64_t session = recorder.prepareForNewRecording();
    bool running = false;
    QCoro::Task<void> started = take(recorder, session, QString::fromLocal8Bit(argv[1]), &running);

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        input.setEnabled(false);
        if (!running) {
            std::printf("failed: stopped before the take had started\n");
            QCoreApplication::exit(1);
            return;
        }
        const auto stopped = std::chrono::steady_clock::now();
        recorder.stop(session, [&counters, stopped](std::optional<QString> path) {
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - stopped).count();
            std::printf("%s stop_ms=%.1f complete=%ld idle=%ld late_ticks=%ld skipped_ticks=%ld video_queue_drops=%ld "
                        "system_queue_drops=%ld microphone_queue_drops=%ld x_round_trips=%ld\n",
                        path ? "written" : "failed: no file", ms, counters.complete.load(), counters.idle.load(),
                        counters.lateTicks.load(), counters.skippedTicks.load(), counters.queueDrops[0].load(),
                        counters.queueDrops[1].load(), counters.queueDrops[2].load(), counters.roundTrips.load());
            std::fflush(stdout);
            QCoreApplication::exit(path ? 0 : 1);
        });
    });
    return app.exec();
}
