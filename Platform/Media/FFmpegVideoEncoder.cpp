#include "Platform/Media/FFmpegVideoEncoder.h"

#include "Platform/Media/FFmpegError.h"
#include "Platform/Media/FFmpegPackets.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <sched.h>

#include <thread>

namespace tavrix::platform {

namespace {

constexpr AVRational timeBase{1, 90000};

int64_t ticks(int64_t nanoseconds)
{
    return av_rescale_q_rnd(nanoseconds, AVRational{1, 1000000000}, timeBase, AV_ROUND_NEAR_INF);
}

const AVCodec *x264()
{
    return avcodec_find_encoder_by_name("libx264");
}

// Tagged on the encoder and every picture, so players decode the colours as they were converted.
template <typename Target>
void tagBt709Limited(Target *target)
{
    target->colorspace = AVCOL_SPC_BT709;
    target->color_primaries = AVCOL_PRI_BT709;
    target->color_trc = AVCOL_TRC_BT709;
    target->color_range = AVCOL_RANGE_MPEG;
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

} // namespace

bool FFmpegVideoEncoder::isAvailable()
{
    return x264() != nullptr;
}

std::unique_ptr<FFmpegVideoEncoder> FFmpegVideoEncoder::open(const Settings &settings, QString *error)
{
    const AVCodec *codec = x264();
    if (!codec) {
        *error = QStringLiteral("This FFmpeg build has no H.264 encoder (libx264); install an FFmpeg with libx264.");
        return nullptr;
    }
    std::unique_ptr<FFmpegVideoEncoder> encoder(new FFmpegVideoEncoder);
    AVCodecContext *context = encoder->m_context = avcodec_alloc_context3(codec);
    context->width = settings.width;
    context->height = settings.height;
    context->pix_fmt = AV_PIX_FMT_YUV420P;
    context->time_base = timeBase;
    context->framerate = AVRational{settings.fps, 1};
    tagBt709Limited(context);
    if (settings.globalHeader)
        context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    av_opt_set(context->priv_data, "preset", settings.preset, 0);
    const int result = avcodec_open2(context, codec, nullptr);
    if (result < 0) {
        *error = QStringLiteral("Could not open the H.264 encoder for %1x%2: %3")
                     .arg(settings.width).arg(settings.height).arg(ffmpegErrorText(result));
        return nullptr;
    }
    return encoder;
}

FFmpegVideoEncoder::~FFmpegVideoEncoder()
{
    av_frame_free(&m_pending);
    sws_freeContext(m_scaler);
    avcodec_free_context(&m_context);
}

AVFrame *FFmpegVideoEncoder::convert(const uint8_t *bgra, int bytesPerRow, int width, int height, QString *error)
{
    if (!m_scaler || width != m_sourceWidth || height != m_sourceHeight) {
        sws_freeContext(m_scaler);
        m_scaler = sws_alloc_context();
        av_opt_set_int(m_scaler, "srcw", width, 0);
        av_opt_set_int(m_scaler, "srch", height, 0);
        av_opt_set_int(m_scaler, "src_format", AV_PIX_FMT_BGRA, 0);
        av_opt_set_int(m_scaler, "dstw", m_context->width, 0);
        av_opt_set_int(m_scaler, "dsth", m_context->height, 0);
        av_opt_set_int(m_scaler, "dst_format", AV_PIX_FMT_YUV420P, 0);
        av_opt_set_int(m_scaler, "sws_flags", SWS_BILINEAR, 0);
        av_opt_set_int(m_scaler, "threads", std::max(1, usableCores() / 2), 0);
        if (sws_init_context(m_scaler, nullptr, nullptr) < 0) {
            *error = QStringLiteral("Could not set up the colour conversion from %1x%2").arg(width).arg(height);
            sws_freeContext(m_scaler);
            m_scaler = nullptr;
            return nullptr;
        }
        sws_setColorspaceDetails(m_scaler, sws_getCoefficients(SWS_CS_ITU709), 1, sws_getCoefficients(SWS_CS_ITU709), 0, 0,
                                 1 << 16, 1 << 16);
        m_sourceWidth = width;
        m_sourceHeight = height;
    }
    AVFrame *source = av_frame_alloc();
    source->format = AV_PIX_FMT_BGRA;
    source->width = width;
    source->height = height;
    source->data[0] = const_cast<uint8_t *>(bgra);
    source->linesize[0] = bytesPerRow;
    AVFrame *picture = av_frame_alloc();
    picture->format = AV_PIX_FMT_YUV420P;
    picture->width = m_context->width;
    picture->height = m_context->height;
    tagBt709Limited(picture);
    int result = av_frame_get_buffer(picture, 0);
    if (result >= 0)
        result = sws_scale_frame(m_scaler, picture, source);
    av_frame_free(&source);
    if (result < 0) {
        *error = QStringLiteral("Could not convert a screen picture: %1").arg(ffmpegErrorText(result));
        av_frame_free(&picture);
    }
    return picture;
}

bool FFmpegVideoEncoder::add(const uint8_t *bgra, int bytesPerRow, int width, int height, int64_t time, int64_t duration,
                             const PacketSink &sink, QString *error)
{
    const int64_t at = ticks(time);
    if (m_pending && at <= m_pending->pts) {
        if (onTimeNotAdvancing)
            onTimeNotAdvancing();
        return true;
    }
    AVFrame *picture = convert(bgra, bytesPerRow, width, height, error);
    if (!picture)
        return false;
    picture->pts = at;
    bool sent = true;
    if (m_pending) {
        m_durations[m_pending->pts] = at - m_pending->pts;
        sent = send(m_pending, sink, error);
        av_frame_free(&m_pending);
    }
    m_pending = picture;
    m_pendingDuration = std::max<int64_t>(1, ticks(duration));
    return sent;
}

bool FFmpegVideoEncoder::finish(const PacketSink &sink, QString *error)
{
    if (m_pending) {
        m_durations[m_pending->pts] = m_pendingDuration;
        const bool sent = send(m_pending, sink, error);
        av_frame_free(&m_pending);
        if (!sent)
            return false;
    }
    return send(nullptr, sink, error);
}

bool FFmpegVideoEncoder::send(AVFrame *frame, const PacketSink &sink, QString *error)
{
    // x264 leaves packet durations at 0; each picture's own is known here.
    const PacketSink timed = [this, &sink](AVPacket *packet, QString *failure) {
        const auto known = m_durations.find(packet->pts);
        if (known != m_durations.end()) {
            packet->duration = known->second;
            m_durations.erase(known);
        }
        return sink(packet, failure);
    };
    return encodeInto(m_context, frame, timed, QStringLiteral("H.264"), error);
}

} // namespace tavrix::platform
