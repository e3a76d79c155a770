#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>
#include <optional>

namespace tavrix::platform {
class Scheduler;
}

namespace tavrix {

// Writes one store's document through SafeStore and remembers how the last write went, so that
// unsaved data never looks saved: a failure is logged with its reason at once and announced
// once, on the main thread, until a write succeeds again. The store keeps its state in memory
// and writes it again at its next change and, while `failing()`, at quit. Shared by the store
// and the jobs of its queue; callable from any thread.
class DocumentSaver {
public:
    // `announce` runs on the main thread, through the scheduler.
    DocumentSaver(QString path, platform::Scheduler &scheduler, std::function<void()> announce);

    // The error text, or nothing when written.
    std::optional<QString> write(const QByteArray &bytes);
    bool failing() const { return m_failing; }

private:
    QString m_path;
    platform::Scheduler &m_scheduler;
    std::function<void()> m_announce;
    std::atomic<bool> m_failing = false;
};

} // namespace tavrix
