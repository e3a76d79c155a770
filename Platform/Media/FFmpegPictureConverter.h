#pragma once

#include <QString>

#include <cstdint>

extern "C" {
#include <libavutil/pixfmt.h>
}

struct AVBufferPool;
struct AVFrame;
struct SwsContext;

namespace tavrix::platform {

// Tagged on the encoder and every picture, so players decode the colours as they were converted.
template <typename Target>
void tagScreenPictureColours(Target *target)
{
    target->colorspace = AVCOL_SPC_BT709;
    target->color_primaries = AVCOL_PRI_BT709;
    target->color_trc = AVCOL_TRC_BT709;
    target->color_range = AVCOL_RANGE_MPEG;
}

// BGRA screen pictures to yuv420p at the movie's size (BT.709, limited range). Each chroma sample
// is the mean of its 2x2 pixels, so thin coloured lines (text, outlines) keep their colour instead
// of bleeding into their neighbours. Pictures come from a pool: freeing one hands its memory back.
class FFmpegPictureConverter {
public:
    FFmpegPictureConverter(int width, int height);
    ~FFmpegPictureConverter();

    FFmpegPictureConverter(const FFmpegPictureConverter &) = delete;
    FFmpegPictureConverter &operator=(const FFmpegPictureConverter &) = delete;

    // A new picture (the caller frees it with av_frame_free), or null with `error` set.
    AVFrame *convert(const uint8_t *bgra, int bytesPerRow, int width, int height, QString *error);

private:
    bool prepareScaler(int width, int height, QString *error);
    AVFrame *newPicture();

    const int m_width;
    const int m_height;
    SwsContext *m_scaler = nullptr;
    int m_sourceWidth = 0;
    int m_sourceHeight = 0;
    AVBufferPool *m_lumaPool = nullptr;
    AVBufferPool *m_chromaPool = nullptr;
};

} // namespace tavrix::platform
