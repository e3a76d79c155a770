#pragma once

#include <QByteArray>
#include <QPointer>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

namespace tavrix::platform {
class SaveState;
class Scheduler;
}

namespace tavrix {

// Writes one store's document through SafeStore on the store's queue and records each outcome
// in the store's SaveState on the main thread, so that unsaved data never looks saved. Only
// the latest outcome counts: one that arrives after a later one is dropped. Shared by the
// store and the jobs of its queue; `write` is callable from any thread.
class DocumentSaver : public std::enable_shared_from_this<DocumentSaver> {
public:
    DocumentSaver(QString path, platform::Scheduler &scheduler, platform::SaveState &state);

    // The error text, or nothing when written. `partFailed` is why a part the document names
    // (a blob written just before) is not on disk: the document is written all the same, and
    // the save counts as failed until both are.
    std::optional<QString> write(const QByteArray &bytes, const std::optional<QString> &partFailed = std::nullopt);
    bool failing() const { return m_failing; }
    // Records the latest outcome now, without waiting for the main queue's turn: for the main
    // thread once the store's queue has drained (a quit).
    void settle();

private:
    void record(std::uint64_t sequence, const std::optional<QString> &error);

    QString m_path;
    platform::Scheduler &m_scheduler;
    QPointer<platform::SaveState> m_state;
    std::atomic<bool> m_failing = false;
    std::mutex m_lock;
    std::uint64_t m_written = 0;
    std::optional<QString> m_lastError;
    // Main thread only.
    std::uint64_t m_recorded = 0;
};

} // namespace tavrix
