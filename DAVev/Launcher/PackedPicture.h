#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

namespace tavrix {

// A picture held deflated while it is not drawn. Each row is stored as the differences of its
// bytes from the pixel to their left, which a smooth ground turns into runs zlib packs well.
// Qt's own PNG writer would do as much, but it loads every image format plugin to find itself.
class PackedPicture {
public:
    PackedPicture() = default;
    // Packs `image` as premultiplied ARGB32.
    explicit PackedPicture(const QImage &image);

    // Premultiplied ARGB32; null when nothing was packed.
    QImage unpacked() const;
    // The memory the packed bytes take.
    qsizetype heldBytes() const { return m_bytes.capacity(); }

private:
    QSize m_size;
    QByteArray m_bytes;
};

} // namespace tavrix
