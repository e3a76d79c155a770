#pragma once

#include "Platform/Runtime/QtScheduler.h"

#include <chrono>
#include <utility>
#include <vector>

namespace tavrix::bench {

// The application's scheduler, with each callback timed on the main thread as it runs, so the
// bench learns what a debounced pass costs without instrumenting the product.
class TimingScheduler final : public platform::Scheduler {
public:
    struct Run {
        double delay;   // as asked for: 0 for a post
        double seconds; // the callback's own time
    };

    platform::TimerHandle post(Callback fn) override { return m_inner.post(timed(0, std::move(fn))); }
    platform::TimerHandle after(double seconds, Callback fn) override
    {
        return m_inner.after(seconds, timed(seconds, std::move(fn)));
    }
    platform::TimerHandle every(double seconds, Callback fn) override
    {
        return m_inner.every(seconds, timed(seconds, std::move(fn)));
    }
    double now() const override { return m_inner.now(); }

    // The callbacks run since the last call, in order.
    std::vector<Run> takeRuns() { return std::exchange(m_runs, {}); }

private:
    Callback timed(double delay, Callback fn)
    {
        return [this, delay, fn = std::move(fn)] {
            const auto start = std::chrono::steady_clock::now();
            fn();
            m_runs.push_back({delay, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()});
        };
    }

    platform::QtScheduler m_inner;
    std::vector<Run> m_runs;
};

} // namespace tavrix::bench
