#pragma once

#include "Platform/Capture/X11CaptureStream.h"
#include "Platform/Media/FFmpegMediaWriterFactory.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>

// The production capture stream and movie writer, passed through to count what a take loses on
// the way: the two take programs report the same counts.
namespace tavrix::bench {

using platform::CaptureOutputType;

struct Counters {
    std::atomic<long> complete{0}, idle{0}, lateTicks{0};
    std::atomic<long> queueDrops[3]{0, 0, 0};
    std::atomic<long long> lastFrame{-1};
    std::atomic<long> skippedTicks{0};
    std::atomic<long> roundTrips{0};
};

// Called on the capture's thread once a take's capture of the screen has answered its start.
using StartedHandler = std::function<void()>;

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
    void requestMediaDataWhenReady(platform::SerialQueue &queue, std::function<void()> block) override
    {
        inner->requestMediaDataWhenReady(queue, std::move(block));
    }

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
    std::shared_ptr<platform::MediaWriterInput> makePassThroughInput(const platform::StreamFormat &format) override
    {
        return std::make_shared<CountingInput>(m_inner->makePassThroughInput(format), m_counters.queueDrops[2]);
    }
    void setShouldOptimizeForNetworkUse(bool optimize) override { m_inner->setShouldOptimizeForNetworkUse(optimize); }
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
    void endSession(platform::MediaTime sourceTime) override { m_inner->endSession(sourceTime); }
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
    CountingStream(std::shared_ptr<platform::X11CaptureStream> inner, Counters &counters, StartedHandler onStarted)
        : m_inner(std::move(inner)), m_counters(counters), m_onStarted(std::move(onStarted))
    {
    }
    std::optional<platform::MediaError> addStreamOutput(CaptureOutputType type, platform::SerialQueue &queue,
                                                        SampleHandler handler) override
    {
        m_recordsScreen = m_recordsScreen || type == CaptureOutputType::screen;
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
    void startCapture(Completion completion) override
    {
        m_inner->startCapture([this, completion](std::optional<platform::MediaError> error) {
            if (!error && m_recordsScreen && m_onStarted)
                m_onStarted();
            completion(std::move(error));
        });
    }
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
    StartedHandler m_onStarted;
    // A take's stream records the screen; the start bar's sound previews do not.
    bool m_recordsScreen = false;
};

class CountingStreams final : public platform::CaptureStreamFactory {
public:
    explicit CountingStreams(Counters &counters, StartedHandler onStarted = {})
        : m_counters(counters), m_onStarted(std::move(onStarted))
    {
    }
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
        auto counted = std::make_shared<CountingStream>(inner, m_counters, m_onStarted);
        *outer = counted;
        return counted;
    }
    std::optional<platform::MediaError> checkSoundServer() override { return m_streams.checkSoundServer(); }

private:
    Counters &m_counters;
    StartedHandler m_onStarted;
    platform::X11CaptureStreamFactory m_streams;
};

inline void printCounts(const Counters &counters, bool written, double stopMs)
{
    std::printf("%s stop_ms=%.1f complete=%ld idle=%ld late_ticks=%ld skipped_ticks=%ld video_queue_drops=%ld "
                "system_queue_drops=%ld microphone_queue_drops=%ld x_round_trips=%ld\n",
                written ? "written" : "failed: no file", stopMs, counters.complete.load(), counters.idle.load(),
                counters.lateTicks.load(), counters.skippedTicks.load(), counters.queueDrops[0].load(),
                counters.queueDrops[1].load(), counters.queueDrops[2].load(), counters.roundTrips.load());
    std::fflush(stdout);
}

} // namespace tavrix::bench
