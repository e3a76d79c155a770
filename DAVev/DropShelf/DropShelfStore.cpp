#include "DAVev/DropShelf/DropShelfStore.h"

#include "DAVev/Core/AppPaths.h"
#include "DAVev/Core/DocumentSaver.h"
#include "DAVev/Core/FileList.h"
#include "DAVev/Core/Log.h"
#include "DAVev/Core/PendingBlobs.h"
#include "DAVev/Core/SafeStore.h"
#include "Platform/Pasteboard/Pasteboard.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFileInfo>
#include <QImageReader>
#include <QPointer>
#include <QSet>
#include <QUrl>

#include <utility>

namespace tavrix {

namespace {

std::optional<QByteArray> pngOf(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (image.isNull() || !image.save(&buffer, "PNG"))
        return std::nullopt;
    return bytes;
}

} // namespace

DropShelfStore::DropShelfStore(platform::Scheduler &scheduler, platform::SerialQueue::Mode queueMode, QObject *parent)
    : QObject(parent)
    , m_path(AppPaths::dropShelfFile())
    , m_blobs(AppPaths::dropShelfBlobsDirectory(), {pngExtension})
    , m_saveState(QFileInfo(m_path).fileName())
    , m_saver(std::make_shared<DocumentSaver>(m_path, scheduler, m_saveState))
    , m_io(std::make_unique<platform::SerialQueue>(QStringLiteral("me.melnor.tavrix.dropshelf"), scheduler, queueMode))
{
    m_saveState.setWriter([this] { save(); }, [this] { flushNow(); });
    load();
    if (QCoreApplication *application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, &DropShelfStore::flushNow);
}

DropShelfStore::~DropShelfStore() = default;

void DropShelfStore::load()
{
    struct Shelf {
        QList<ShelfItem> items;
        UnreadRecords unread;
    };
    std::optional<Shelf> loaded = SafeStore::load(m_path, maxFileBytes, [](const QByteArray &bytes) {
        Shelf shelf;
        shelf.items = ShelfItem::decodeList(bytes, &shelf.unread);
        return std::optional(std::move(shelf));
    });
    m_items = loaded ? std::move(loaded->items) : QList<ShelfItem>{};
    if (loaded && !loaded->unread.isEmpty()) {
        m_unread = std::move(loaded->unread);
        m_unread.keepBeside(m_path, QStringLiteral("dropshelf"));
    }
}

// The sweep waits for the shelf's first disk job: a shelf nobody uses starts no thread.
platform::SerialQueue &DropShelfStore::io() const
{
    if (std::exchange(m_sweepDue, false))
        sweepOrphans();
    return *m_io;
}

// PNGs no entry names are left by a kill between a PNG write and the list write, or by a failed
// list write. Those any copy of the list on disk names stay, the backup and damaged copies set
// aside included, so that someone can still recover them.
void DropShelfStore::sweepOrphans() const
{
    QSet<QString> kept;
    for (const ShelfItem &item : std::as_const(m_items))
        if (item.kind == ShelfItem::Kind::image)
            kept.insert(item.value);
    m_io->async([blobs = m_blobs, kept, path = m_path] { blobs.sweepUnnamed(kept, path, maxFileBytes, &ShelfItem::blobNamesIn); });
}

void DropShelfStore::insert(ShelfItem item)
{
    m_items.prepend(std::move(item));
    for (qsizetype i = maxItems; i < m_items.size(); ++i)
        deleteBlob(m_items.at(i));
    if (m_items.size() > maxItems)
        m_items.resize(maxItems);
    emit itemsChanged();
    save();
}

void DropShelfStore::addFile(const QString &path)
{
    insert(ShelfItem::make(ShelfItem::Kind::file, path));
}

bool DropShelfStore::addText(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return false;
    insert(ShelfItem::make(ShelfItem::Kind::text, trimmed));
    return true;
}

void DropShelfStore::addImage(const QImage &image, std::function<void(bool added)> done)
{
    addPicture([image] { return image; }, {}, std::move(done));
}

// Reading and encoding run on the queue; the entry comes once its PNG is encoded. A PNG the
// disk does not take waits in memory and the list's next write, retried until there is room
// and at quit, writes both. A picture that cannot be read adds the fallback file instead, when
// there is one.
void DropShelfStore::addPicture(std::function<QImage()> read, const QString &fallbackFile, std::function<void(bool added)> done)
{
    const QString name = BlobFolder::newName(pngExtension);
    io().async<bool>(
        [blobs = m_blobs, pending = m_pending, name, read = std::move(read)] {
            const std::optional<QByteArray> png = pngOf(read());
            if (!png)
                return false;
            if (const auto error = pending->writeOrKeep(blobs, name, *png))
                Log::error(QStringLiteral("dropshelf"), QStringLiteral("picture not written yet, kept in memory: ") + *error);
            return true;
        },
        [self = QPointer(this), name, fallbackFile, done = std::move(done)](bool taken) {
            bool added = false;
            if (self && taken) {
                self->insert(ShelfItem::make(ShelfItem::Kind::image, name));
                added = true;
            } else if (self && !fallbackFile.isEmpty()) {
                self->addFile(fallbackFile);
                added = true;
            }
            if (done)
                done(added);
        });
}

QStringList DropShelfStore::clipboardFormats()
{
    return FileList::formats() << platform::Pasteboard::anyImage << platform::Pasteboard::plainText;
}

void DropShelfStore::addFromClipboard(const platform::PasteboardContents &contents, std::function<void(bool added)> done)
{
    const QList<QUrl> urls = FileList::read(contents);
    if (std::optional<QImage> image = contents.image()) {
        addImage(*image, std::move(done));
        return;
    }
    if (!urls.isEmpty() && urls.front().isLocalFile()) {
        const QString path = urls.front().toLocalFile();
        addPicture([path] { return QImageReader(path).read(); }, path, std::move(done));
        return;
    }
    bool added = false;
    if (!urls.isEmpty())
        added = addText(urls.front().toString(QUrl::FullyEncoded));
    else if (const std::optional<QString> text = contents.text())
        added = addText(*text);
    done(added);
}

void DropShelfStore::remove(const QUuid &id)
{
    for (const ShelfItem &item : std::as_const(m_items))
        if (item.id == id) {
            deleteBlob(item);
            break;
        }
    m_items.removeIf([&](const ShelfItem &item) { return item.id == id; });
    emit itemsChanged();
    save();
}

void DropShelfStore::clear()
{
    for (const ShelfItem &item : std::as_const(m_items))
        deleteBlob(item);
    m_items.clear();
    emit itemsChanged();
    save();
}

void DropShelfStore::deleteBlob(const ShelfItem &item)
{
    if (item.kind != ShelfItem::Kind::image)
        return;
    m_pending->drop(item.value);
    io().async([blobs = m_blobs, name = item.value] { blobs.remove(name); });
}

// A failed write keeps the list in memory; the next change, or the quit, writes it whole again.
void DropShelfStore::save()
{
    io().async([saver = m_saver, pending = m_pending, blobs = m_blobs, bytes = ShelfItem::encodeList(m_items, m_unread)] {
        const std::optional<QString> blobsFailed = pending->writeInto(blobs);
        saver->write(bytes, blobsFailed);
    });
}

std::optional<QString> DropShelfStore::imagePath(const ShelfItem &item) const
{
    if (item.kind != ShelfItem::Kind::image || !m_blobs.isBlobName(item.value))
        return std::nullopt;
    return m_blobs.path() + QLatin1Char('/') + item.value;
}

std::optional<QByteArray> DropShelfStore::imageBytes(const ShelfItem &item) const
{
    return item.kind == ShelfItem::Kind::image ? m_pending->read(m_blobs, item.value) : std::nullopt;
}

bool DropShelfStore::filePresent(const QString &path)
{
    return QFileInfo::exists(path) || QFileInfo(path).isSymLink();
}

void DropShelfStore::inspect(const QList<ShelfItem> &items, QSize pictureSize, std::function<void(QList<DiskState>)> done) const
{
    io().async<QList<DiskState>>(
        [blobs = m_blobs, pending = m_pending, items, pictureSize] {
            QList<DiskState> states;
            for (const ShelfItem &item : items) {
                DiskState state;
                if (item.kind == ShelfItem::Kind::file) {
                    state.present = filePresent(item.value);
                } else if (item.kind == ShelfItem::Kind::image) {
                    if (const std::optional<QByteArray> png = pending->read(blobs, item.value))
                        state.picture = QImage::fromData(*png).scaled(pictureSize, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
                    state.present = !state.picture.isNull();
                }
                states << state;
            }
            return states;
        },
        std::move(done));
}

void DropShelfStore::flushNow()
{
    m_io->drain();
    if (m_saver->failing()) {
        save();
        m_io->drain();
    }
    m_saver->settle();
}

} // namespace tavrix
