#pragma once

#include <atomic>

namespace tavrix {

// The cancel flag of one export or load run: the panel sets it on the main thread while the
// run's threads read it before each source.
class Canceller {
public:
    void cancel() { m_cancelled.store(true, std::memory_order_release); }
    bool cancelled() const { return m_cancelled.load(std::memory_order_acquire); }

private:
    std::atomic<bool> m_cancelled{false};
};

} // namespace tavrix
