#pragma once

#include "DAVev/Clipboard/ClipboardItem.h"
#include "DAVev/Core/ArrivalOrder.h"
#include "DAVev/Core/BlobFolder.h"
#include "DAVev/Core/PendingBlobs.h"
#include "Platform/Files/SaveState.h"
#include "Platform/Runtime/SerialQueue.h"

#include <QObject>

#include <memory>
#include <optional>

namespace tavrix::platform {
class Scheduler;
}

namespace tavrix {

class DocumentSaver;

// The clipboard history: records newest first, in the order they were added, at most `unpinnedLimitPerKind` unpinned
// records of each kind, kept in "clipboard.json" with one blob per picture and per text over
// 1 MiB. The list changes on the main thread only; every blob write, deletion and index write
// runs on one serial queue in the order asked, and so does all the work on a text's whole
// length beyond its preview. Index writes are coalesced: the first change of a burst writes
// 0.5 s later, carrying the list as it then is. Failures of the disk work go to standard error
// as "ClipboardStore: " lines, never with clipboard content. A blob the disk does not take
// waits in memory, its record listed all the same, and is written with the index. Each index
// write's outcome (its waiting blobs' included) goes to `saveState`; after a failed one the
// index is written again at the next change, when its SaveLedger retries, and at quit. Main
// thread only.
class ClipboardStore : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype inlineTextLimit = 1'048'576; // UTF-8 bytes
    // Twenty unpinned texts at the inline limit take about 20 MiB, 40 MiB if every character
    // needed escaping; the rest leaves room for many pinned ones. A larger index is set aside.
    static constexpr qint64 maxIndexBytes = 128 * 1024 * 1024;
    static constexpr double saveDelay = 0.5;

    // On disk unless `inMemory`; `queueMode` synchronous runs the disk work inline (tests).
    ClipboardStore(int unpinnedLimit, bool inMemory, platform::Scheduler &scheduler,
                   platform::SerialQueue::Mode queueMode = platform::SerialQueue::Mode::threaded, QObject *parent = nullptr);
    ~ClipboardStore() override;

    const QList<ClipboardItem> &items() const { return m_items; }
    int unpinnedLimitPerKind() const { return m_unpinnedLimit; }
    void setUnpinnedLimitPerKind(int limit);

    void addText(const QString &text);
    // Encoded picture bytes: PNG is kept as it is once it decodes; any other format Qt reads
    // is converted to PNG on the queue. Every picture makes a new record.
    void addImage(const QByteArray &bytes);
    void promote(const QUuid &id);
    void remove(const QUuid &id);
    void togglePin(const QUuid &id);
    void clearUnpinned();

    // The whole text of a text record (read from its blob when spilled), read now.
    std::optional<QString> text(const ClipboardItem &item) const;
    // The PNG bytes of an image record, read now.
    std::optional<QByteArray> imageBytes(const ClipboardItem &item) const;

    // Writes a pending index at once and waits until the queue has done everything asked
    // before. Also run when the application quits.
    void flushNow();
    platform::SaveState &saveState() { return m_saveState; }
    // The records of the index that did not decode: set aside, and kept in the index.
    UnreadRecords::Notice setAside() const { return m_unread.notice(m_indexFile); }

    // Writes one "ClipboardStore: " line to standard error.
    static void systemLog(const QString &line);

signals:
    void itemsChanged();

private:
    void load();
    void sweepOrphans();
    void insert(ClipboardItem item);
    bool enforceLimit();
    void save();
    void writeIndex();
    void spillText(ArrivalOrder::Ticket ticket, const QString &text, const QString &preview);
    void deleteBlob(const ClipboardItem &item);
    ClipboardItem newItem(ClipboardKind kind, const QString &preview) const;
    qsizetype indexOf(const QUuid &id) const;

    platform::Scheduler &m_scheduler;
    bool m_inMemory;
    int m_unpinnedLimit;
    QList<ClipboardItem> m_items;
    // Copies reach the list in the order they were added, though their blobs are written apart.
    ArrivalOrder m_arrivals;
    UnreadRecords m_unread;
    bool m_savePending = false;
    BlobFolder m_blobs;
    QString m_indexFile;
    platform::SaveState m_saveState;
    std::shared_ptr<DocumentSaver> m_saver;
    std::shared_ptr<PendingBlobs> m_pending = std::make_shared<PendingBlobs>();
    // Last: destroyed first, so that queued work finishes while the rest still exists.
    std::unique_ptr<platform::SerialQueue> m_io;
};

} // namespace tavrix
