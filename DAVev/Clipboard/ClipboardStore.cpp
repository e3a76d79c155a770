#include "DAVev/Clipboard/ClipboardStore.h"

#include "DAVev/Core/AppPaths.h"
#include "DAVev/Core/DocumentSaver.h"
#include "DAVev/Core/Log.h"
#include "DAVev/Core/PendingBlobs.h"
#include "DAVev/Core/SafeStore.h"
#include "Platform/Files/JsonInput.h"
#include "Platform/Runtime/Scheduler.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QImageReader>
#include <QPointer>
#include <QSet>
#include <QStringEncoder>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <limits>

namespace tavrix {

namespace {

const QString pngExtension = QStringLiteral("png");
const QString textExtension = QStringLiteral("txt");
const QString unwrittenNote = QStringLiteral(" \u2014 kept in memory, written with the index once it can be");

// The blob names a record may use; any other name counts as a missing blob.
std::optional<QString> imageBlob(const ClipboardItem &item)
{
    if (item.imageFileName && BlobFolder::isBlobName(*item.imageFileName, pngExtension))
        return item.imageFileName;
    return std::nullopt;
}

std::optional<QString> textBlob(const ClipboardItem &item)
{
    if (item.textFileName && BlobFolder::isBlobName(*item.textFileName, textExtension))
        return item.textFileName;
    return std::nullopt;
}

void addNamesOf(const ClipboardItem &item, QSet<QString> &names)
{
    for (const auto &name : {imageBlob(item), textBlob(item)})
        if (name)
            names.insert(*name);
}

// The UTF-8 bytes `text` takes, counted without encoding it, and no further than past `enough`.
qsizetype utf8Size(QStringView text, qsizetype enough = std::numeric_limits<qsizetype>::max())
{
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < text.size() && bytes <= enough; ++i) {
        const char16_t c = text[i].unicode();
        bytes += c < 0x80 ? 1 : c < 0x800 || QChar::isSurrogate(c) ? 2 : 3;
    }
    return bytes;
}

bool exceedsInUtf8(QStringView text, qsizetype limit)
{
    // Every UTF-16 unit takes one byte at least.
    return text.size() > limit || utf8Size(text, limit) > limit;
}

// Encoded piece by piece into an array of its final size: a conversion of the whole text at
// once first takes three bytes for every character.
QByteArray utf8Of(QStringView text)
{
    constexpr qsizetype piece = 1 << 20;
    QStringEncoder encoder(QStringConverter::Utf8);
    QByteArray bytes;
    bytes.reserve(utf8Size(text));
    for (qsizetype at = 0; at < text.size(); at += piece)
        bytes += QByteArray(encoder(text.sliced(at, std::min(piece, text.size() - at))));
    return bytes;
}

// The blob names an index document mentions, read leniently: nothing when it is not a list.
std::optional<QStringList> namesIn(const QByteArray &document)
{
    const nlohmann::json list = platform::JsonInput::parse(document).value_or(nullptr);
    if (!list.is_array())
        return std::nullopt;
    QStringList names;
    for (const nlohmann::json &record : list) {
        if (!record.is_object())
            continue;
        for (const char *key : {"imageFileName", "textFileName"})
            if (record.contains(key) && record[key].is_string())
                names << QString::fromStdString(record[key].get<std::string>());
    }
    return names;
}

// Why a picture did not decode: Qt refuses one whose pixels pass its allocation limit, and
// its own error text does not say so.
QString whyUnread(const QImageReader &reader, QSize size)
{
    const qint64 megabytes = (qint64(size.width()) * size.height() * 4) >> 20;
    const int limit = QImageReader::allocationLimit();
    if (size.isValid() && limit > 0 && megabytes > limit)
        return QStringLiteral("its %1 × %2 pixels need %3 MB, more than the %4 MB allowed for one picture")
            .arg(size.width())
            .arg(size.height())
            .arg(megabytes)
            .arg(limit);
    return reader.errorString();
}

// On the queue: the PNG to keep and the picture's size, or nothing with `whyNot` said.
std::optional<std::pair<QByteArray, QSize>> pngOf(const QByteArray &bytes, QString &whyNot)
{
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    const bool png = reader.format() == "png";
    const QSize headerSize = reader.size();
    QImage picture;
    if (!reader.read(&picture) || picture.isNull()) {
        whyNot = whyUnread(reader, headerSize);
        return std::nullopt;
    }
    if (png)
        return std::pair(bytes, headerSize.isValid() ? headerSize : picture.size());
    QByteArray encoded;
    QBuffer out(&encoded);
    out.open(QIODevice::WriteOnly);
    if (!picture.save(&out, "PNG")) {
        whyNot = QStringLiteral("it could not be encoded as PNG");
        return std::nullopt;
    }
    return std::pair(encoded, picture.size());
}

} // namespace

ClipboardStore::ClipboardStore(int unpinnedLimit, bool inMemory, platform::Scheduler &scheduler,
                               platform::SerialQueue::Mode queueMode, QObject *parent)
    : QObject(parent)
    , m_scheduler(scheduler)
    , m_inMemory(inMemory)
    , m_unpinnedLimit(std::max(0, unpinnedLimit))
    , m_blobs(inMemory ? QString() : AppPaths::clipboardBlobsDirectory(), {pngExtension, textExtension})
    , m_indexFile(inMemory ? QString() : AppPaths::clipboardStoreFile())
    , m_saveState(QStringLiteral("clipboard.json"))
    , m_saver(std::make_shared<DocumentSaver>(m_indexFile, scheduler, m_saveState))
    , m_io(std::make_unique<platform::SerialQueue>(QStringLiteral("me.melnor.tavrix.clipstore"), scheduler, queueMode))
{
    if (m_inMemory)
        return;
    m_saveState.setWriter([this] { writeIndex(); }, [this] { flushNow(); });
    load();
    if (QCoreApplication *application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, &ClipboardStore::flushNow);
}

ClipboardStore::~ClipboardStore() = default;

void ClipboardStore::systemLog(const QString &line)
{
    std::fprintf(stderr, "ClipboardStore: %s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
}

void ClipboardStore::load()
{
    struct Index {
        QList<ClipboardItem> items;
        UnreadRecords unread;
    };
    std::optional<Index> loaded = SafeStore::load(m_indexFile, maxIndexBytes, [](const QByteArray &bytes) -> std::optional<Index> {
        Index index;
        std::optional<QList<ClipboardItem>> items = ClipboardItem::decodeIndex(bytes, &index.unread);
        if (!items)
            return std::nullopt;
        index.items = std::move(*items);
        return index;
    });
    m_items = loaded ? std::move(loaded->items) : QList<ClipboardItem>{};
    if (loaded && !loaded->unread.isEmpty()) {
        m_unread = std::move(loaded->unread);
        m_unread.keepBeside(m_indexFile, QStringLiteral("clip"));
    }
    if (enforceLimit())
        writeIndex();
    sweepOrphans();
}

// Blobs no record names are left by a kill between a blob write and the index write, or by a
// failed index write. Those any copy of the index on disk names stay, the backup and damaged
// copies set aside included, so that someone can still recover them.
void ClipboardStore::sweepOrphans()
{
    QSet<QString> kept;
    for (const ClipboardItem &item : std::as_const(m_items))
        addNamesOf(item, kept);
    m_io->async([blobs = m_blobs, kept, index = m_indexFile] { blobs.sweepUnnamed(kept, index, maxIndexBytes, &namesIn); });
}

void ClipboardStore::setUnpinnedLimitPerKind(int limit)
{
    m_unpinnedLimit = std::max(0, limit);
}

ClipboardItem ClipboardStore::newItem(ClipboardKind kind, const QString &preview) const
{
    ClipboardItem item;
    item.id = QUuid::createUuid();
    item.kind = kind;
    item.preview = preview;
    item.createdAt = ClipboardItem::createdAtFor(m_scheduler.now());
    return item;
}

void ClipboardStore::insert(ClipboardItem item)
{
    m_items.prepend(std::move(item));
    enforceLimit();
    emit itemsChanged();
    save();
}

// Nothing here touches more of a long text than its ends and its preview: a copy of tens of
// megabytes must not hold up the main thread.
void ClipboardStore::addText(const QString &text)
{
    if (QStringView(text).trimmed().isEmpty())
        return;
    const QString preview = ClipboardItem::makePreview(text);
    const ArrivalOrder::Ticket ticket = m_arrivals.take();
    if (!m_inMemory && exceedsInUtf8(text, inlineTextLimit)) {
        spillText(ticket, text, preview);
        return;
    }
    ClipboardItem item = newItem(ClipboardKind::text, preview);
    item.text = text;
    m_arrivals.fulfil(ticket, [this, item = std::move(item)]() mutable {
        if (!m_items.isEmpty() && m_items.front().kind == ClipboardKind::text && m_items.front().text == item.text)
            return;
        insert(std::move(item));
    });
}

// A blob the disk does not take waits in memory, and the record comes all the same: the index's
// next write, retried until there is room and at quit, writes both.
void ClipboardStore::spillText(ArrivalOrder::Ticket ticket, const QString &text, const QString &preview)
{
    const QString name = BlobFolder::newName(textExtension);
    m_io->async<bool>(
        [blobs = m_blobs, pending = m_pending, name, text] {
            if (const auto error = pending->writeOrKeep(blobs, name, utf8Of(text)))
                systemLog(QStringLiteral("failed to write text blob: ") + *error + unwrittenNote);
            return true;
        },
        [self = QPointer(this), ticket, name, preview](bool) {
            if (!self)
                return;
            ClipboardItem item = self->newItem(ClipboardKind::text, preview);
            item.textFileName = name;
            self->m_arrivals.fulfil(ticket, [self, item = std::move(item)]() mutable { self->insert(std::move(item)); });
        });
}

void ClipboardStore::addImage(const QByteArray &bytes)
{
    const ArrivalOrder::Ticket ticket = m_arrivals.take();
    if (m_inMemory) {
        QBuffer buffer;
        buffer.setData(bytes);
        const QSize size = QImageReader(&buffer).size();
        if (!size.isValid()) {
            m_arrivals.fulfil(ticket, {});
            return;
        }
        m_arrivals.fulfil(ticket, [this, size] {
            insert(newItem(ClipboardKind::image, ClipboardItem::imagePreview(size.width(), size.height())));
        });
        return;
    }
    const QString name = BlobFolder::newName(pngExtension);
    m_io->async<std::optional<QSize>>(
        [blobs = m_blobs, pending = m_pending, name, bytes]() -> std::optional<QSize> {
            QString whyNot;
            const auto png = pngOf(bytes, whyNot);
            if (!png) {
                Log::error(QStringLiteral("clip"), QStringLiteral("picture not recorded: ") + whyNot);
                return std::nullopt;
            }
            if (const auto error = pending->writeOrKeep(blobs, name, png->first))
                systemLog(QStringLiteral("failed to write image blob: ") + *error + unwrittenNote);
            return png->second;
        },
        [self = QPointer(this), ticket, name](std::optional<QSize> size) {
            if (!self)
                return;
            if (!size) {
                self->m_arrivals.fulfil(ticket, {});
                return;
            }
            ClipboardItem item = self->newItem(ClipboardKind::image, ClipboardItem::imagePreview(size->width(), size->height()));
            item.imageFileName = name;
            self->m_arrivals.fulfil(ticket, [self, item = std::move(item)]() mutable { self->insert(std::move(item)); });
        });
}

bool ClipboardStore::enforceLimit()
{
    QSet<QUuid> overflow;
    for (const ClipboardKind kind : {ClipboardKind::text, ClipboardKind::image}) {
        int kept = 0;
        for (const ClipboardItem &item : std::as_const(m_items)) {
            if (item.kind != kind || item.pinned)
                continue;
            if (kept < m_unpinnedLimit)
                ++kept;
            else
                overflow.insert(item.id);
        }
    }
    if (overflow.isEmpty())
        return false;
    for (const ClipboardKind kind : {ClipboardKind::text, ClipboardKind::image})
        for (const ClipboardItem &item : std::as_const(m_items))
            if (item.kind == kind && overflow.contains(item.id))
                deleteBlob(item);
    m_items.removeIf([&](const ClipboardItem &item) { return overflow.contains(item.id); });
    return true;
}

qsizetype ClipboardStore::indexOf(const QUuid &id) const
{
    for (qsizetype i = 0; i < m_items.size(); ++i)
        if (m_items.at(i).id == id)
            return i;
    return -1;
}

void ClipboardStore::promote(const QUuid &id)
{
    const qsizetype index = indexOf(id);
    if (index <= 0)
        return;
    m_items.move(index, 0);
    emit itemsChanged();
    save();
}

void ClipboardStore::remove(const QUuid &id)
{
    const qsizetype index = indexOf(id);
    if (index < 0)
        return;
    deleteBlob(m_items.at(index));
    m_items.removeAt(index);
    emit itemsChanged();
    save();
}

void ClipboardStore::togglePin(const QUuid &id)
{
    const qsizetype index = indexOf(id);
    if (index < 0)
        return;
    m_items[index].pinned = !m_items[index].pinned;
    emit itemsChanged();
    save();
}

void ClipboardStore::clearUnpinned()
{
    for (const ClipboardItem &item : std::as_const(m_items))
        if (!item.pinned)
            deleteBlob(item);
    m_items.removeIf([](const ClipboardItem &item) { return !item.pinned; });
    emit itemsChanged();
    save();
}

void ClipboardStore::deleteBlob(const ClipboardItem &item)
{
    if (m_inMemory)
        return;
    for (const auto &name : {imageBlob(item), textBlob(item)})
        if (name) {
            m_pending->drop(*name);
            m_io->async([blobs = m_blobs, name = *name] { blobs.remove(name); });
        }
}

std::optional<QString> ClipboardStore::text(const ClipboardItem &item) const
{
    if (item.text)
        return item.text;
    const std::optional<QString> name = textBlob(item);
    if (!name)
        return std::nullopt;
    const std::optional<QByteArray> bytes = m_pending->read(m_blobs, *name);
    return bytes ? std::optional(QString::fromUtf8(*bytes)) : std::nullopt;
}

std::optional<QByteArray> ClipboardStore::imageBytes(const ClipboardItem &item) const
{
    const std::optional<QString> name = imageBlob(item);
    return name ? m_pending->read(m_blobs, *name) : std::nullopt;
}

void ClipboardStore::save()
{
    if (m_inMemory || m_savePending)
        return;
    m_savePending = true;
    m_scheduler.after(saveDelay, [self = QPointer(this)] {
        if (!self || !self->m_savePending)
            return;
        self->m_savePending = false;
        self->writeIndex();
    });
}

void ClipboardStore::writeIndex()
{
    m_io->async([saver = m_saver, items = m_items, unread = m_unread, pending = m_pending, blobs = m_blobs] {
        const std::optional<QString> blobsFailed = pending->writeInto(blobs);
        saver->write(ClipboardItem::encodeIndex(items, unread), blobsFailed);
    });
}

void ClipboardStore::flushNow()
{
    if (m_savePending) {
        m_savePending = false;
        writeIndex();
    }
    m_io->drain();
    if (m_saver->failing()) {
        writeIndex();
        m_io->drain();
    }
    m_saver->settle();
}

} // namespace tavrix
