#include "Platform/Media/FFmpegRgbImage.h"

extern "C" {
#include <libavutil/mem.h>
#include <libswscale/swscale.h>
}

#include <cstdint>

namespace tavrix::platform {

namespace {

// Wider than any block swscale's converters store at once.
constexpr int rowBlockPixels = 64;

void freeRows(void *rows)
{
    av_free(rows);
}

} // namespace

QImage scaledRgbImage(SwsContext *scaler, const AVFrame &frame, QSize size)
{
    const int stride = (size.width() + rowBlockPixels - 1) / rowBlockPixels * rowBlockPixels * 4;
    auto *rows = static_cast<uint8_t *>(av_malloc(size_t(stride) * size_t(size.height())));
    if (!rows)
        return {};
    uint8_t *targets[4] = {rows, nullptr, nullptr, nullptr};
    const int strides[4] = {stride, 0, 0, 0};
    sws_scale(scaler, frame.data, frame.linesize, 0, frame.height, targets, strides);
    return QImage(rows, size.width(), size.height(), stride, QImage::Format_RGB32, freeRows, rows);
}

} // namespace tavrix::platform
