#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <utility>

namespace tavrix {

// How long one import may read a browser's database, and a flag through which another thread
// stops it (the application's quit). The time runs from the budget's making; the clock is the
// caller's, so that a test runs the budget out without waiting.
class BookmarkReadBudget {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    // A person's bookmarks read in well under a second; a file that takes this long is built to.
    static constexpr std::chrono::seconds allowed{30};

    explicit BookmarkReadBudget(std::shared_ptr<const std::atomic_bool> stopped = {}, Clock clock = &std::chrono::steady_clock::now)
        : m_stopped(std::move(stopped))
        , m_clock(std::move(clock))
        , m_deadline(m_clock() + allowed)
    {
    }

    bool cancelled() const { return m_stopped && m_stopped->load(); }
    bool spent() const { return m_clock() >= m_deadline; }
    bool over() const { return cancelled() || spent(); }

private:
    std::shared_ptr<const std::atomic_bool> m_stopped;
    Clock m_clock;
    std::chrono::steady_clock::time_point m_deadline;
};

} // namespace tavrix
