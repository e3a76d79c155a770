#pragma once

#include "Platform/Files/SaveState.h"
#include "Platform/Runtime/SerialQueue.h"
#include "Platform/Runtime/TimerHandle.h"

#include <QObject>
#include <QString>

#include <memory>

namespace tavrix {

class DocumentSaver;

// The scratchpad note, kept in "scratchpad.json" as {"text":…}. A change is written 0.6 s
// after the last one; `saveNow` writes at once (a quit after a failed write), `savePending` only
// a change not yet written (each hide, and a quit). Writes run on a queue of their own, in the order asked; their outcomes
// go to `saveState`, whose SaveLedger retries a failed one. Main thread only.
class ScratchpadStore : public QObject {
    Q_OBJECT
public:
    static constexpr double saveDelay = 0.6;
    // A note typed or pasted into the panel's editor, which is slow long before this. A larger
    // file is set aside.
    static constexpr qint64 maxFileBytes = 64 * 1024 * 1024;

    explicit ScratchpadStore(platform::Scheduler &scheduler,
                             platform::SerialQueue::Mode queueMode = platform::SerialQueue::Mode::threaded, QObject *parent = nullptr);
    ~ScratchpadStore() override;

    const QString &text() const { return m_text; }
    // A different text schedules a save; the same text schedules nothing.
    void setText(const QString &text);
    // Cancels the pending save and writes the note now. A note that could not be read from its
    // file is not written over it until the user has changed it.
    void saveNow();
    // The same when a change waits for its write; nothing otherwise.
    void savePending();
    // Writes a pending save and waits for every write asked before; writes again after a failed one.
    void flushNow();
    platform::SaveState &saveState() { return m_saveState; }

signals:
    void textChanged(const QString &text);

private:
    void load();

    platform::Scheduler &m_scheduler;
    QString m_path;
    QString m_text;
    platform::TimerHandle m_saveWork;
    platform::SaveState m_saveState;
    std::shared_ptr<DocumentSaver> m_saver;
    // Set when the file was there but unreadable at start; cleared by the first edit.
    bool m_holdUntilEdited = false;
    // Last: destroyed first, so that queued writes finish while the rest still exists.
    std::unique_ptr<platform::SerialQueue> m_io;
};

} // namespace tavrix
