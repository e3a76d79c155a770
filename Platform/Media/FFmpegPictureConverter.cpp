#include "Platform/Media/FFmpegPictureConverter.h"

#include "Platform/Media/FFmpegError.h"

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <sched.h>

#include <algorithm>
#include <thread>

namespace tavrix::platform {

namespace {

// Rows aligned for the converter's and the encoder's vector code, which may also read a little
// past a plane's end.
constexpr int rowAlignment = 64;
constexpr int planePadding = 64;

int alignedStride(int width)
{
    return (width + rowAlignment - 1) / rowAlignment * rowAlignment;
}

int chromaWidth(int width)
{
    return (width + 1) / 2;
}

int chromaHeight(int height)
{
    return (height + 1) / 2;
}

// The cores this process may run on, not the machine's: more conversion threads than that
// only take turns with x264's (which counts the same way) and the capture thread.
int usableCores()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return int(std::max(1U, std::thread::hardware_concurrency()));
    return CPU_COUNT(&allowed);
}

void keepLentMemory(void *, uint8_t *) {}

} // namespace

FFmpegPictureConverter::FFmpegPictureConverter(int width, int height)
    : m_width(width), m_height(height),
      m_lumaPool(av_buffer_pool_init(size_t(alignedStride(width)) * size_t(height) + planePadding, av_buffer_alloc)),
      m_chromaPool(av_buffer_pool_init(size_t(alignedStride(chromaWidth(width))) * size_t(chromaHeight(height)) + planePadding,
                                       av_buffer_alloc))
{
}

FFmpegPictureConverter::~FFmpegPictureConverter()
{
    sws_freeContext(m_scaler);
    // Pictures still out keep their pool until they are freed.
    av_buffer_pool_uninit(&m_lumaPool);
    av_buffer_pool_uninit(&m_chromaPool);
}

bool FFmpegPictureConverter::prepareScaler(int width, int height, QString *error)
{
    if (m_scaler && width == m_sourceWidth && height == m_sourceHeight)
        return true;
    sws_freeContext(m_scaler);
    m_scaler = sws_alloc_context();
    av_opt_set_int(m_scaler, "srcw", width, 0);
    av_opt_set_int(m_scaler, "srch", height, 0);
    av_opt_set_int(m_scaler, "src_format", AV_PIX_FMT_BGRA, 0);
    av_opt_set_int(m_scaler, "dstw", m_width, 0);
    av_opt_set_int(m_scaler, "dsth", m_height, 0);
    av_opt_set_int(m_scaler, "dst_format", AV_PIX_FMT_YUV420P, 0);
    // Area averaging of full-width chroma: the exact 2x2 mean, and less than half the time of
    // the default path, which filters chroma across neighbouring pixels.
    av_opt_set_int(m_scaler, "sws_flags", SWS_AREA | SWS_FULL_CHR_H_INP, 0);
    av_opt_set_int(m_scaler, "threads", std::max(1, usableCores() / 2), 0);
    if (sws_init_context(m_scaler, nullptr, nullptr) < 0) {
        *error = QStringLiteral("Could not set up the colour conversion from %1x%2").arg(width).arg(height);
        sws_freeContext(m_scaler);
        m_scaler = nullptr;
        return false;
    }
    sws_setColorspaceDetails(m_scaler, sws_getCoefficients(SWS_CS_ITU709), 1, sws_getCoefficients(SWS_CS_ITU709), 0, 0,
                             1 << 16, 1 << 16);
    m_sourceWidth = width;
    m_sourceHeight = height;
    return true;
}

AVFrame *FFmpegPictureConverter::newPicture()
{
    AVFrame *picture = av_frame_alloc();
    if (!picture || !m_lumaPool || !m_chromaPool) {
        av_frame_free(&picture);
        return nullptr;
    }
    picture->format = AV_PIX_FMT_YUV420P;
    picture->width = m_width;
    picture->height = m_height;
    picture->chroma_location = AVCHROMA_LOC_CENTER;
    tagScreenPictureColours(picture);
    for (int plane = 0; plane < 3; ++plane) {
        picture->buf[plane] = av_buffer_pool_get(plane == 0 ? m_lumaPool : m_chromaPool);
        if (!picture->buf[plane]) {
            av_frame_free(&picture);
            return nullptr;
        }
        picture->data[plane] = picture->buf[plane]->data;
        picture->linesize[plane] = alignedStride(plane == 0 ? m_width : chromaWidth(m_width));
    }
    return picture;
}

AVFrame *FFmpegPictureConverter::convert(const uint8_t *bgra, int bytesPerRow, int width, int height, QString *error)
{
    if (!prepareScaler(width, height, error))
        return nullptr;
    AVFrame *picture = newPicture();
    if (!picture) {
        *error = QStringLiteral("Out of memory for a %1x%2 picture").arg(m_width).arg(m_height);
        return nullptr;
    }
    AVFrame *source = av_frame_alloc();
    if (!source) {
        *error = QStringLiteral("Out of memory for a %1x%2 screen picture").arg(width).arg(height);
        av_frame_free(&picture);
        return nullptr;
    }
    source->format = AV_PIX_FMT_BGRA;
    source->width = width;
    source->height = height;
    // Lent, not owned: a frame without a buffer would be copied whole before converting.
    source->buf[0] = av_buffer_create(const_cast<uint8_t *>(bgra), size_t(bytesPerRow) * size_t(height), keepLentMemory, nullptr,
                                      AV_BUFFER_FLAG_READONLY);
    source->data[0] = const_cast<uint8_t *>(bgra);
    source->linesize[0] = bytesPerRow;
    const int result = sws_scale_frame(m_scaler, picture, source);
    av_frame_free(&source);
    if (result < 0) {
        *error = QStringLiteral("Could not convert a screen picture: %1").arg(ffmpegErrorText(result));
        av_frame_free(&picture);
    }
    return picture;
}

} // namespace tavrix::platform
