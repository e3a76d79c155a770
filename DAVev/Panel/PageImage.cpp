#include "DAVev/Panel/PageImage.h"

#include <sys/mman.h>

namespace tavrix {

namespace {

struct Mapping {
    void *memory;
    size_t bytes;
};

void unmap(void *info)
{
    const auto *mapping = static_cast<Mapping *>(info);
    munmap(mapping->memory, mapping->bytes);
    delete mapping;
}

} // namespace

QImage PageImage::make(QSize size, QImage::Format format)
{
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    if (size.isEmpty() || depth == 0)
        return {};
    // Rows on 32-bit boundaries, as QImage lays out its own.
    const qsizetype stride = (qsizetype(size.width()) * depth + 31) / 32 * 4;
    const size_t bytes = size_t(stride) * size_t(size.height());
    // Made resident in one go: page by page at first touch costs a fault each.
    void *memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (memory == MAP_FAILED)
        return {};
    // Fresh anonymous pages are zero: clear in every format with an alpha channel.
    return QImage(static_cast<uchar *>(memory), size.width(), size.height(), stride, format, unmap, new Mapping{memory, bytes});
}

} // namespace tavrix
