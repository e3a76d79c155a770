#include "DAVev/Favorites/FaviconImage.h"

#include <QBuffer>
#include <QImageReader>
#include <QSet>

namespace tavrix {

namespace {

bool isIconFormat(const QByteArray &format)
{
    static const QSet<QByteArray> formats = {"png", "ico", "jpeg", "jpg", "gif", "bmp", "webp"};
    return formats.contains(format.toLower());
}

// The frame with the largest declared size, when every frame's size is within the limit.
std::optional<int> largestFrame(QImageReader &reader)
{
    const int count = qMax(1, reader.imageCount());
    int best = -1;
    qint64 bestArea = -1;
    for (int frame = 0; frame < count; ++frame) {
        if (frame > 0 && !reader.jumpToImage(frame))
            break;
        const QSize size = reader.size();
        if (!size.isValid() || size.width() > FaviconImage::maxDeclaredSide || size.height() > FaviconImage::maxDeclaredSide)
            return std::nullopt;
        if (qint64(size.width()) * size.height() > bestArea) {
            bestArea = qint64(size.width()) * size.height();
            best = frame;
        }
    }
    return best < 0 ? std::nullopt : std::optional(best);
}

void limitReader(QImageReader &reader)
{
    reader.setDecideFormatFromContent(true);
    reader.setAllocationLimit(FaviconImage::allocationLimitMegabytes);
}

} // namespace

std::optional<QImage> FaviconImage::decode(const QByteArray &bytes)
{
    QBuffer probeBuffer;
    probeBuffer.setData(bytes);
    QImageReader probe(&probeBuffer);
    limitReader(probe);
    if (!isIconFormat(probe.format()))
        return std::nullopt;
    const std::optional<int> frame = largestFrame(probe);
    if (!frame)
        return std::nullopt;
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    limitReader(reader);
    if (*frame > 0 && !reader.jumpToImage(*frame))
        return std::nullopt;
    const QImage image = reader.read();
    if (image.isNull() || image.width() < minSide || image.height() < minSide)
        return std::nullopt;
    if (image.width() <= maxSide && image.height() <= maxSide)
        return image;
    return image.scaled(maxSide, maxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

std::optional<QByteArray> FaviconImage::png(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return std::nullopt;
    return bytes;
}

} // namespace tavrix
