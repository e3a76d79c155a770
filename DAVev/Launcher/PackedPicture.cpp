#include "DAVev/Launcher/PackedPicture.h"

#include <cstring>

namespace tavrix {

namespace {

constexpr int pixelBytes = 4;
// zlib's default level: a pack runs once per ground made, an unpack costs the same at any level.
constexpr int packLevel = 6;

} // namespace

PackedPicture::PackedPicture(const QImage &image)
{
    if (image.isNull())
        return;
    const QImage pixels = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const qsizetype rowBytes = qsizetype(pixels.width()) * pixelBytes;
    QByteArray differences(rowBytes * pixels.height(), Qt::Uninitialized);
    for (int y = 0; y < pixels.height(); ++y) {
        const auto *row = pixels.constScanLine(y);
        auto *out = reinterpret_cast<uchar *>(differences.data()) + y * rowBytes;
        std::memcpy(out, row, std::min<qsizetype>(rowBytes, pixelBytes));
        for (qsizetype i = pixelBytes; i < rowBytes; ++i)
            out[i] = uchar(row[i] - row[i - pixelBytes]);
    }
    m_size = pixels.size();
    m_bytes = qCompress(differences, packLevel);
    // qCompress leaves the room of the whole input behind the packed bytes.
    m_bytes.squeeze();
}

QImage PackedPicture::unpacked() const
{
    if (m_size.isEmpty())
        return {};
    const QByteArray differences = qUncompress(m_bytes);
    const qsizetype rowBytes = qsizetype(m_size.width()) * pixelBytes;
    if (differences.size() != rowBytes * m_size.height())
        return {};
    QImage image(m_size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < m_size.height(); ++y) {
        const auto *in = reinterpret_cast<const uchar *>(differences.constData()) + y * rowBytes;
        uchar *row = image.scanLine(y);
        std::memcpy(row, in, std::min<qsizetype>(rowBytes, pixelBytes));
        for (qsizetype i = pixelBytes; i < rowBytes; ++i)
            row[i] = uchar(in[i] + row[i - pixelBytes]);
    }
    return image;
}

} // namespace tavrix
