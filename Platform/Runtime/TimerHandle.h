#pragma once

#include <memory>

namespace tavrix::platform {

// Cancels a scheduled callback. Copies share one cancellation flag; a default handle
// is inert. Cancelling is safe from inside the callback itself.
class TimerHandle {
public:
    TimerHandle() = default;
    explicit TimerHandle(std::shared_ptr<bool> cancelled) : m_cancelled(std::move(cancelled)) {}

    void cancel() const
    {
        if (m_cancelled)
            *m_cancelled = true;
    }
    bool isCancelled() const { return m_cancelled && *m_cancelled; }
    bool isValid() const { return m_cancelled != nullptr; }

private:
    std::shared_ptr<bool> m_cancelled;
};

} // namespace tavrix::platform
