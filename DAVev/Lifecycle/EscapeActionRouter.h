#pragma once

#include <QString>

#include <functional>
#include <vector>

namespace tavrix {

// Escape handlers of nested overlays, keyed by id; the most recently set one answers.
// Each overlay removes its own entry when it goes away. Main thread only.
class EscapeActionRouter {
public:
    using Action = std::function<void()>;

    // Registers or replaces the handler for `id` and makes it the newest.
    void set(const QString &id, Action action);
    void remove(const QString &id);
    // Runs the newest handler; false when there is none.
    bool handle();

private:
    struct Entry {
        QString id;
        Action action;
    };

    std::vector<Entry> m_entries;
};

} // namespace tavrix
