#include "Platform/Media/FFmpegVideoEncoder.h"

#include "Platform/Media/FFmpegError.h"
#include "Platform/Media/FFmpegPackets.h"
#include "Platform/Media/FFmpegPictureConverter.h"
#include "Platform/Runtime/ThreadPriority.h"

#include <algorithm>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
}

namespace tavrix::platform {

namespace {

int64_t ticks(int64_t nanoseconds, AVRational timeBase)
{
    return av_rescale_q_rnd(nanoseconds, AVRational{1, 1000000000}, timeBase, AV_ROUND_NEAR_INF);
}

const AVCodec *x264()
{
    return avcodec_find_encoder_by_name("libx264");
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
    context->time_base = AVRational{1, settings.timescale};
    context->framerate = AVRational{settings.fps, 1};
    context->bit_rate = settings.averageBitRate;
    // Pictures stored in the order shown: the sample table then ends exactly where the last
    // picture does (with B-frames its last entry belongs to another picture).
    context->max_b_frames = 0;
    // As many encoding threads as x264 likes.
    context->thread_count = 0;
    context->chroma_sample_location = AVCHROMA_LOC_CENTER;
    tagScreenPictureColours(context);
    if (settings.globalHeader)
        context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    av_opt_set(context->priv_data, "preset", settings.preset, 0);
    int result = 0;
    // x264 starts its threads while it opens.
    if (settings.belowSource)
        ThreadPriority::runLowered([&] { result = avcodec_open2(context, codec, nullptr); });
    else
        result = avcodec_open2(context, codec, nullptr);
    if (result < 0) {
        *error = QStringLiteral("Could not open the H.264 encoder for %1x%2: %3")
                     .arg(settings.width).arg(settings.height).arg(ffmpegErrorText(result));
        return nullptr;
    }
    encoder->m_converter = std::make_unique<FFmpegPictureConverter>(settings.width, settings.height);
    return encoder;
}

FFmpegVideoEncoder::~FFmpegVideoEncoder()
{
    av_frame_free(&m_pending);
    avcodec_free_context(&m_context);
}

bool FFmpegVideoEncoder::add(const uint8_t *bgra, int bytesPerRow, int width, int height, int64_t time, int64_t duration,
                             const std::function<void()> &released, const PacketSink &sink, QString *error)
{
    const int64_t at = ticks(time, m_context->time_base);
    if (m_pending && at <= m_pending->pts) {
        released();
        if (onTimeNotAdvancing)
            onTimeNotAdvancing();
        return true;
    }
    AVFrame *picture = m_converter->convert(bgra, bytesPerRow, width, height, error);
    released();
    return picture && queue(picture, at, ticks(duration, m_context->time_base), sink, error);
}

bool FFmpegVideoEncoder::addPicture(const AVFrame *picture, int64_t time, int64_t duration, const PacketSink &sink,
                                    QString *error)
{
    if (picture->format != AV_PIX_FMT_YUV420P || picture->width < m_context->width || picture->height < m_context->height) {
        *error = QStringLiteral("A picture of %1x%2 cannot be encoded at %3x%4.")
                     .arg(picture->width).arg(picture->height).arg(m_context->width).arg(m_context->height);
        return false;
    }
    if (m_pending && time <= m_pending->pts) {
        if (onTimeNotAdvancing)
            onTimeNotAdvancing();
        return true;
    }
    AVFrame *shared = av_frame_clone(picture);
    if (!shared) {
        *error = QStringLiteral("Out of memory while encoding a picture.");
        return false;
    }
    // The even size is the picture's top-left part: its planes are read no further.
    shared->width = m_context->width;
    shared->height = m_context->height;
    shared->pict_type = AV_PICTURE_TYPE_NONE;
    return queue(shared, time, duration, sink, error);
}

bool FFmpegVideoEncoder::queue(AVFrame *picture, int64_t at, int64_t duration, const PacketSink &sink, QString *error)
{
    picture->pts = at;
    bool sent = true;
    if (m_pending) {
        m_durations[m_pending->pts] = at - m_pending->pts;
        sent = send(m_pending, sink, error);
        av_frame_free(&m_pending);
    }
    m_pending = picture;
    m_pendingDuration = std::max<int64_t>(1, duration);
    return sent;
}

void FFmpegVideoEncoder::holdLastPictureUntil(int64_t time)
{
    if (m_pending)
        m_pendingDuration = std::max(m_pendingDuration, ticks(time, m_context->time_base) - m_pending->pts);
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
