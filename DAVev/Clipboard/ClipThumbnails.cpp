#include "DAVev/Clipboard/ClipThumbnails.h"

#include "DAVev/Clipboard/ClipboardStore.h"

#include <QBuffer>
#include <QImageReader>
#include <QPointer>

namespace tavrix {

ClipThumbnails::ClipThumbnails(ClipboardStore &store, platform::Scheduler &scheduler, platform::SerialQueue::Mode queueMode,
                               QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_queue(std::make_unique<platform::SerialQueue>(QStringLiteral("me.melnor.tavrix.clipthumbs"), scheduler, queueMode))
{
}

ClipThumbnails::~ClipThumbnails() = default;

QImage ClipThumbnails::fill(const QByteArray &bytes, QSize pixels)
{
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    const QSize full = reader.size();
    if (full.isEmpty() || pixels.isEmpty())
        return {};
    // Decoders that can (JPEG) read straight at the smaller size.
    reader.setScaledSize(full.scaled(pixels, Qt::KeepAspectRatioByExpanding));
    const QImage scaled = reader.read();
    if (scaled.isNull())
        return {};
    const QImage covering = scaled.size() == reader.scaledSize()
        ? scaled
        : scaled.scaled(reader.scaledSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QRect crop(QPoint(0, 0), pixels);
    crop.moveCenter(covering.rect().center());
    return covering.copy(crop);
}

QImage ClipThumbnails::thumbnail(const ClipboardItem &item, QSize box, double devicePixelRatio)
{
    if (const auto found = m_cache.constFind(item.id); found != m_cache.cend())
        return *found;
    if (m_loading.contains(item.id))
        return {};
    m_loading.insert(item.id);
    const QSize pixels = (QSizeF(box) * devicePixelRatio).toSize();
    ClipboardStore *store = &m_store; // outlives the panel, whose thumbnails these are
    m_queue->async<QImage>(
        [store, item, pixels, devicePixelRatio] {
            QImage picture = fill(store->imageBytes(item).value_or(QByteArray()), pixels);
            picture.setDevicePixelRatio(devicePixelRatio);
            return picture;
        },
        [self = QPointer(this), id = item.id](QImage picture) {
            if (!self)
                return;
            self->m_loading.remove(id);
            self->m_cache.insert(id, picture);
            emit self->loaded(id);
        });
    return {};
}

} // namespace tavrix
