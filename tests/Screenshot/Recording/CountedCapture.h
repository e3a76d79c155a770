#pragma once

#include "Platform/Capture/X11CaptureStream.h"
#include "Platform/Media/SampleBuffer.h"

#include "tests/Support/ManualScheduler.h"

#include <QCoro/QCoroTask>

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>

namespace tavrix::test {

// The test's main thread on virtual time: what the recorder, the stream and the writer post from
// their threads runs when the test pumps, and every post or delivered buffer wakes the wait.
class MainThread final : public platform::Scheduler {
public:
    platform::TimerHandle post(Callback fn) override { return woken(m_clock.post(std::move(fn))); }
    platform::TimerHandle after(double delay, Callback fn) override { return woken(m_clock.after(delay, std::move(fn))); }
    platform::TimerHandle every(double interval, Callback fn) override
    {
        return woken(m_clock.every(interval, std::move(fn)));
    }
    double now() const override { return m_clock.now(); }

    void wake()
    {
        std::lock_guard lock(m_mutex);
        ++m_changes;
        m_changed.notify_all();
    }

    template <typename Predicate>
    void runUntil(Predicate done)
    {
        for (;;) {
            std::unique_lock lock(m_mutex);
            const std::uint64_t seen = m_changes;
            lock.unlock();
            m_clock.runPending();
            if (done())
                return;
            lock.lock();
            m_changed.wait(lock, [&] { return m_changes != seen; });
        }
    }

private:
    platform::TimerHandle woken(platform::TimerHandle handle)
    {
        wake();
        return handle;
    }

    test::ManualScheduler m_clock;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::uint64_t m_changes = 0;
};

// What the real stream handed to the recorder, seen on the recorder's queue just before it.
struct Delivered {
    std::mutex mutex;
    int complete = 0;
    int audio = 0;
    int microphone = 0;
    platform::MediaTime firstFrame;
    platform::MediaTime lastFrame;
    platform::MediaTime lastFrameEnd;
    platform::MediaTime lastTickEnd; // idle ticks too
    platform::MediaTime lastAudioEnd[3];

    void count(const platform::SampleBuffer &buffer, platform::CaptureOutputType type)
    {
        std::lock_guard lock(mutex);
        if (type == platform::CaptureOutputType::screen) {
            lastTickEnd = buffer.end();
            if (buffer.frameStatus != platform::FrameStatus::complete)
                return;
            if (complete++ == 0)
                firstFrame = buffer.presentationTime;
            lastFrame = buffer.presentationTime;
            lastFrameEnd = buffer.end();
            return;
        }
        ++(type == platform::CaptureOutputType::audio ? audio : microphone);
        lastAudioEnd[int(type)] = buffer.end();
    }
    int completeFrames()
    {
        std::lock_guard lock(mutex);
        return complete;
    }
    platform::MediaTime frameEnd()
    {
        std::lock_guard lock(mutex);
        return lastFrameEnd;
    }
    platform::MediaTime tickEnd()
    {
        std::lock_guard lock(mutex);
        return lastTickEnd;
    }
    bool heard(int systemBuffers, int microphoneBuffers)
    {
        std::lock_guard lock(mutex);
        return audio >= systemBuffers && microphone >= microphoneBuffers;
    }
};

// The X11 stream, passed through so that the test can count what it delivers.
class CountedStream final : public platform::CaptureStream {
public:
    CountedStream(Delivered &delivered, MainThread &main) : m_delivered(delivered), m_main(main) {}

    std::shared_ptr<platform::CaptureStream> inner;

    std::optional<platform::MediaError> addStreamOutput(platform::CaptureOutputType type, platform::SerialQueue &queue,
                                                        SampleHandler handler) override
    {
        return inner->addStreamOutput(type, queue, [this, handler](const CaptureStream &, platform::SampleBufferRef buffer,
                                                                   platform::CaptureOutputType delivered) {
            m_delivered.count(*buffer, delivered);
            handler(*this, buffer, delivered);
            m_main.wake();
        });
    }
    std::optional<platform::MediaError> removeStreamOutput(platform::CaptureOutputType type) override
    {
        return inner->removeStreamOutput(type);
    }
    void startCapture(Completion completion) override { inner->startCapture(std::move(completion)); }
    void stopCapture(Completion completion) override { inner->stopCapture(std::move(completion)); }

private:
    Delivered &m_delivered;
    MainThread &m_main;
};

class CountedStreams final : public platform::CaptureStreamFactory {
public:
    CountedStreams(Delivered &delivered, MainThread &main) : m_delivered(delivered), m_main(main) {}

    std::shared_ptr<platform::CaptureStream> create(const platform::CaptureFilter &filter,
                                                    const platform::CaptureConfiguration &configuration,
                                                    StopHandler onStoppedWithError) override
    {
        auto counted = std::make_shared<CountedStream>(m_delivered, m_main);
        std::weak_ptr<CountedStream> outer = counted;
        counted->inner = m_streams.create(filter, configuration,
                                          [outer, onStoppedWithError](const platform::CaptureStream &,
                                                                      std::optional<platform::MediaError> error) {
                                              if (auto stream = outer.lock())
                                                  onStoppedWithError(*stream, error);
                                          });
        return counted;
    }
    std::optional<platform::MediaError> checkSoundServer() override { return m_streams.checkSoundServer(); }

private:
    Delivered &m_delivered;
    MainThread &m_main;
    platform::X11CaptureStreamFactory m_streams;
};

inline QCoro::Task<void> settle(QCoro::Task<void> task, std::exception_ptr *failure, bool *done)
{
    try {
        co_await std::move(task);
    } catch (...) {
        *failure = std::current_exception();
    }
    *done = true;
}

} // namespace tavrix::test
