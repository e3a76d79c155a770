#pragma once

#include <functional>
#include <map>

namespace tavrix::platform {

// Lets a caller abort work it started. Main thread only.
class CancellationToken {
public:
    using Callback = std::function<void()>;

    void cancel();
    bool isCancelled() const { return m_cancelled; }

    // Runs `fn` on cancellation, at once when already cancelled. Remove it with the returned id
    // when the work ends first.
    int onCancel(Callback fn);
    void removeCallback(int id) { m_callbacks.erase(id); }

private:
    bool m_cancelled = false;
    int m_nextId = 0;
    std::map<int, Callback> m_callbacks;
};

} // namespace tavrix::platform
