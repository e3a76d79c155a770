#pragma once

#include "Platform/Runtime/Scheduler.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <utility>

namespace tavrix::test {

// Virtual time: nothing runs until the test advances the clock. `advance` runs every callback
// that falls due, in deadline order and then posting order, including callbacks scheduled
// while it runs.
class ManualScheduler final : public platform::Scheduler {
public:
    explicit ManualScheduler(double start = 1'700'000'000.0) : m_now(start) {}

    platform::TimerHandle post(Callback fn) override;
    platform::TimerHandle after(double seconds, Callback fn) override;
    platform::TimerHandle every(double seconds, Callback fn) override;
    double now() const override
    {
        std::lock_guard lock(m_mutex);
        return m_now + m_wallClockShift;
    }

    void advance(double seconds);
    // Runs what is due now without moving the clock.
    void runPending() { advance(0); }
    // Runs the first callback due now, and nothing it schedules; false when none is due.
    bool runNext();
    size_t pendingCount() const;
    // The wall clock alone jumps (the user set it back): `now()` moves, timers keep their
    // deadlines and nothing runs.
    void setWallClockBack(double seconds)
    {
        std::lock_guard lock(m_mutex);
        m_wallClockShift -= seconds;
    }

private:
    struct Entry {
        Callback fn;
        std::shared_ptr<bool> cancelled;
        double interval = 0; // > 0 for repeating entries
    };
    using Key = std::pair<double, std::uint64_t>;

    platform::TimerHandle schedule(double delay, double interval, Callback fn);

    double m_now;
    double m_wallClockShift = 0;
    std::uint64_t m_sequence = 0;
    mutable std::mutex m_mutex; // post() may come from a worker thread
    std::map<Key, Entry> m_entries;
};

} // namespace tavrix::test
