#include "tests/Support/ManualScheduler.h"

#include <algorithm>
#include <stdexcept>

namespace tavrix::test {

platform::TimerHandle ManualScheduler::post(Callback fn)
{
    return schedule(0, 0, std::move(fn));
}

platform::TimerHandle ManualScheduler::after(double seconds, Callback fn)
{
    return schedule(std::max(0.0, seconds), 0, std::move(fn));
}

platform::TimerHandle ManualScheduler::every(double seconds, Callback fn)
{
    if (!(seconds > 0))
        throw std::invalid_argument("every() needs a positive interval");
    return schedule(seconds, seconds, std::move(fn));
}

platform::TimerHandle ManualScheduler::schedule(double delay, double interval, Callback fn)
{
    auto cancelled = std::make_shared<bool>(false);
    std::lock_guard lock(m_mutex);
    m_entries.emplace(Key{m_now + delay, m_sequence++}, Entry{std::move(fn), cancelled, interval});
    return platform::TimerHandle(cancelled);
}

void ManualScheduler::advance(double seconds)
{
    const double target = m_now + std::max(0.0, seconds);
    for (;;) {
        Entry entry;
        {
            std::lock_guard lock(m_mutex);
            auto first = m_entries.begin();
            if (first == m_entries.end() || first->first.first > target)
                break;
            const double deadline = first->first.first;
            entry = std::move(first->second);
            m_entries.erase(first);
            if (*entry.cancelled)
                continue;
            m_now = std::max(m_now, deadline);
            if (entry.interval > 0)
                m_entries.emplace(Key{deadline + entry.interval, m_sequence++}, Entry{entry.fn, entry.cancelled, entry.interval});
        }
        entry.fn();
    }
    std::lock_guard lock(m_mutex);
    m_now = target;
}

bool ManualScheduler::runNext()
{
    Entry entry;
    {
        std::lock_guard lock(m_mutex);
        const auto first = std::find_if(m_entries.begin(), m_entries.end(), [](const auto &item) { return !*item.second.cancelled; });
        m_entries.erase(m_entries.begin(), first);
        if (first == m_entries.end() || first->first.first > m_now)
            return false;
        entry = std::move(first->second);
        if (entry.interval > 0)
            m_entries.emplace(Key{first->first.first + entry.interval, m_sequence++}, Entry{entry.fn, entry.cancelled, entry.interval});
        m_entries.erase(first);
    }
    entry.fn();
    return true;
}

size_t ManualScheduler::pendingCount() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<size_t>(std::count_if(m_entries.begin(), m_entries.end(),
                                             [](const auto &item) { return !*item.second.cancelled; }));
}

} // namespace tavrix::test
