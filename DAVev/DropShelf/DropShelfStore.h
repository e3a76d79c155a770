#pragma once

#include "DAVev/Core/BlobFolder.h"
#include "DAVev/Core/PendingBlobs.h"
#include "DAVev/DropShelf/ShelfItem.h"
#include "Platform/Files/SaveState.h"
#include "Platform/Runtime/SerialQueue.h"

#include <QImage>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace tavrix::platform {
struct PasteboardContents;
}

namespace tavrix {

class DocumentSaver;

// The drop shelf: at most twenty files, texts and pictures, newest first, kept in
// "dropshelf.json" with one PNG per picture in "dropshelf-blobs". Every change rewrites the
// list; the disk work (list writes, PNG encoding and writes, deletions) runs on one queue in
// the order asked, and a picture's entry appears only once its PNG is on disk. Blob names
// read from the file are used only when they are strict blob names. Each list write's outcome
// goes to `saveState`; after a failed one the list stays in memory, is written again at the
// next change, when its SaveLedger retries, and at quit. Main thread only.
class DropShelfStore : public QObject {
    Q_OBJECT
public:
    static constexpr int maxItems = 20;
    // Twenty paths, blob names and texts; a text dropped on the shelf may be long, but a list
    // this large holds twenty texts of several megabytes each. A larger file is set aside.
    static constexpr qint64 maxFileBytes = 128 * 1024 * 1024;
    static inline const QString pngExtension = QStringLiteral("png");

    explicit DropShelfStore(platform::Scheduler &scheduler,
                            platform::SerialQueue::Mode queueMode = platform::SerialQueue::Mode::threaded, QObject *parent = nullptr);
    ~DropShelfStore() override;

    const QList<ShelfItem> &items() const { return m_items; }

    void addFile(const QString &path);
    // Trimmed; blank text adds nothing (false).
    bool addText(const QString &text);
    // `done` hears whether an entry was added (nothing when the picture cannot be encoded).
    void addImage(const QImage &image, std::function<void(bool added)> done = {});
    // Takes the most useful thing a read of the clipboard brought (`clipboardFormats`): a picture (also a first URL naming a local
    // file that reads as one), else the first URL, else the text. `done` hears whether an
    // entry was added.
    void addFromClipboard(const platform::PasteboardContents &contents, std::function<void(bool added)> done);
    static QStringList clipboardFormats();
    void remove(const QUuid &id);
    void clear();

    const BlobFolder &blobs() const { return m_blobs; }
    // The PNG of an image entry, one still waiting for room or read now; nothing for a missing
    // file or a name that is no blob name.
    std::optional<QByteArray> imageBytes(const ShelfItem &item) const;
    // The PNG's path, when the entry names a blob the shelf may use.
    std::optional<QString> imagePath(const ShelfItem &item) const;

    // What the disk says of an entry: whether a file entry's file is there, and an image
    // entry's picture when its PNG reads (scaled to fit `pictureSize`).
    struct DiskState {
        bool present = false;
        QImage picture;
    };
    // Looked at on the queue, after the work asked before; `done` hears one state per entry of
    // `items`, in order.
    void inspect(const QList<ShelfItem> &items, QSize pictureSize, std::function<void(QList<DiskState>)> done) const;
    // Whether a file entry's path still names something (a dangling link counts).
    static bool filePresent(const QString &path);

    // Waits until the queue has done everything asked before, and writes the list again after a
    // failed write; also run when the application quits.
    void flushNow();
    platform::SaveState &saveState() { return m_saveState; }
    // The entries of the list that did not decode: set aside, and kept in the list.
    UnreadRecords::Notice setAside() const { return m_unread.notice(m_path); }

signals:
    void itemsChanged();

private:
    void load();
    void sweepOrphans() const;
    platform::SerialQueue &io() const;
    void insert(ShelfItem item);
    void addPicture(std::function<QImage()> read, const QString &fallbackFile, std::function<void(bool added)> done);
    void save();
    void deleteBlob(const ShelfItem &item);

    QString m_path;
    BlobFolder m_blobs;
    QList<ShelfItem> m_items;
    UnreadRecords m_unread;
    platform::SaveState m_saveState;
    std::shared_ptr<DocumentSaver> m_saver;
    std::shared_ptr<PendingBlobs> m_pending = std::make_shared<PendingBlobs>();
    mutable bool m_sweepDue = true;
    // Last: destroyed first, so that queued work finishes while the rest still exists.
    std::unique_ptr<platform::SerialQueue> m_io;
};

} // namespace tavrix
