#pragma once

#include "DAVev/Core/Log.h"

#include <QStringList>

#include <mutex>
#include <vector>

namespace tavrix::test {

// Records every log entry made while it lives (test processes write no log file).
class LogCapture {
public:
    LogCapture()
    {
        m_id = Log::addListener([this](const Log::Entry &entry) {
            std::lock_guard lock(m_mutex);
            m_entries.push_back(entry);
        });
    }
    ~LogCapture() { Log::removeListener(m_id); }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    std::vector<Log::Entry> entries() const
    {
        std::lock_guard lock(m_mutex);
        return m_entries;
    }

    // "category: message" of every entry of `level`, in order.
    QStringList lines(Log::Level level) const
    {
        QStringList out;
        for (const Log::Entry &entry : entries()) {
            if (entry.level == level)
                out << entry.category + QStringLiteral(": ") + entry.message;
        }
        return out;
    }
    QStringList errors() const { return lines(Log::Level::error); }
    QStringList events() const { return lines(Log::Level::event); }

    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_entries.clear();
    }

private:
    int m_id = 0;
    mutable std::mutex m_mutex;
    std::vector<Log::Entry> m_entries;
};

} // namespace tavrix::test
