#pragma once

#include <functional>
#include <memory>

namespace tavrix::platform {

// Cancels a scheduled callback. Copies share one cancellation flag; a default handle
// is inert. Cancelling is safe from inside the callback itself. The scheduler's release, run
// at the first cancel, frees what would still wake the thread at the old deadline.
class TimerHandle {
public:
    TimerHandle() = default;
    explicit TimerHandle(std::shared_ptr<bool> cancelled, std::function<void()> release = {})
        : m_cancelled(std::move(cancelled)), m_release(std::move(release))
    {
    }

    void cancel() const
    {
        if (!m_cancelled || *m_cancelled)
            return;
        *m_cancelled = true;
        if (m_release)
            m_release();
    }
    bool isCancelled() const { return m_cancelled && *m_cancelled; }
    bool isValid() const { return m_cancelled != nullptr; }

private:
    std::shared_ptr<bool> m_cancelled;
    std::function<void()> m_release;
};

} // namespace tavrix::platform
