#pragma once

#include "Platform/Audio/SoundOutput.h"
#include "Platform/Runtime/Scheduler.h"

#include <mutex>

namespace tavrix::test {

// A sound output whose played position is the scheduler's time since `start`; it counts what
// was written and can refuse to start, as a machine without a sound server does.
class FakeSoundOutput final : public platform::SoundOutput {
public:
    explicit FakeSoundOutput(platform::Scheduler &scheduler) : m_scheduler(scheduler) {}

    std::optional<platform::MediaError> start(int sampleRate) override
    {
        if (failure)
            return failure;
        std::lock_guard lock(m_mutex);
        m_running = true;
        m_startedAt = m_scheduler.now();
        rate = sampleRate;
        ++starts;
        return std::nullopt;
    }
    void stop() override
    {
        std::lock_guard lock(m_mutex);
        m_running = false;
    }
    void write(const float *, std::size_t count) override
    {
        std::lock_guard lock(m_mutex);
        m_frames += count;
    }
    double playedSeconds() const override
    {
        std::lock_guard lock(m_mutex);
        return m_running ? m_scheduler.now() - m_startedAt : 0;
    }
    bool running() const
    {
        std::lock_guard lock(m_mutex);
        return m_running;
    }
    std::size_t writtenFrames() const
    {
        std::lock_guard lock(m_mutex);
        return m_frames;
    }

    std::optional<platform::MediaError> failure;
    int rate = 0;
    int starts = 0;

private:
    platform::Scheduler &m_scheduler;
    mutable std::mutex m_mutex;
    bool m_running = false;
    double m_startedAt = 0;
    std::size_t m_frames = 0;
};

} // namespace tavrix::test
