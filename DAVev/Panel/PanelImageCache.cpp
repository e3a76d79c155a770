#include "DAVev/Panel/PanelImageCache.h"

#include <QColor>
#include <QSizeF>

namespace tavrix {

PanelImageCache &PanelImageCache::shared()
{
    static PanelImageCache cache;
    return cache;
}

QImage PanelImageCache::image(const QByteArray &key, const std::function<QImage()> &make)
{
    if (const auto found = m_index.find(key); found != m_index.end()) {
        m_entries.splice(m_entries.begin(), m_entries, found->second);
        return found->second->image;
    }
    // An image painted on keeps its paint engine (rasterizer, clip and outline buffers: a few
    // kilobytes, more than a key's pixels) for as long as it lives; a copy holds the pixels only.
    QImage made = make().copy();
    m_entries.push_front({key, made});
    m_index.emplace(key, m_entries.begin());
    m_bytes += made.sizeInBytes();
    trim();
    return made;
}

void PanelImageCache::clear()
{
    m_entries.clear();
    m_index.clear();
    m_bytes = 0;
}

void PanelImageCache::trim()
{
    // The newest entry stays even when it alone is over the byte bound: it is in use.
    while (m_entries.size() > 1 && (count() > maxEntries || m_bytes > maxBytes)) {
        m_bytes -= m_entries.back().image.sizeInBytes();
        m_index.erase(m_entries.back().key);
        m_entries.pop_back();
    }
}

// Keys are built for every paint of a part kept as a picture: values go in as their bytes,
// a string after its length, so that no two sequences of values give one key.
PanelImageKey &PanelImageKey::operator<<(double value)
{
    m_bytes.append('|').append(reinterpret_cast<const char *>(&value), sizeof value);
    return *this;
}

PanelImageKey &PanelImageKey::operator<<(const QString &value)
{
    const qsizetype length = value.size();
    m_bytes.append('|').append(reinterpret_cast<const char *>(&length), sizeof length);
    m_bytes.append(reinterpret_cast<const char *>(value.utf16()), length * qsizetype(sizeof(char16_t)));
    return *this;
}

PanelImageKey &PanelImageKey::operator<<(const QColor &value)
{
    const quint64 rgba = value.rgba64();
    m_bytes.append('|').append(reinterpret_cast<const char *>(&rgba), sizeof rgba);
    return *this;
}

PanelImageKey &PanelImageKey::operator<<(const QSizeF &value)
{
    return *this << value.width() << value.height();
}

} // namespace tavrix
