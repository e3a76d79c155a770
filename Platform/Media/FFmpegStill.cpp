#include "Platform/Media/FFmpegStill.h"

#include "Platform/Media/FFmpegRgbImage.h"

#include <QTransform>

#include <cmath>

extern "C" {
#include <libavutil/display.h>
}

namespace tavrix::platform {

namespace {

// The stored size to scale to, so that the upright picture fits `maximum` keeping its shape;
// never enlarged.
QSize scaledStoredSize(QSize stored, bool turned, QSize maximum)
{
    const QSize upright = turned ? stored.transposed() : stored;
    if (maximum.isEmpty() || (upright.width() <= maximum.width() && upright.height() <= maximum.height()))
        return stored;
    const double scale = std::min(double(maximum.width()) / upright.width(), double(maximum.height()) / upright.height());
    const QSize fitted(std::max(1, int(std::lround(upright.width() * scale))),
                       std::max(1, int(std::lround(upright.height() * scale))));
    return turned ? fitted.transposed() : fitted;
}

QImage storedImage(const AVFrame *frame, QSize size)
{
    const ScalerHandle scaler(sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), size.width(),
                                             size.height(), AV_PIX_FMT_BGRA, SWS_AREA, nullptr, nullptr, nullptr));
    if (!scaler)
        return {};
    const bool fullRange = frame->color_range == AVCOL_RANGE_JPEG;
    sws_setColorspaceDetails(scaler.get(), sws_getCoefficients(SWS_CS_ITU709), fullRange ? 1 : 0,
                             sws_getCoefficients(SWS_CS_ITU709), 1, 0, 1 << 16, 1 << 16);
    return scaledRgbImage(scaler.get(), *frame, size);
}

} // namespace

int64_t streamTicks(double seconds, AVRational timeBase)
{
    return av_rescale_q(std::llround(seconds * 600), AVRational{1, 600}, timeBase);
}

double uprightTurn(const AVStream *stream)
{
    size_t size = 0;
    const uint8_t *matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (!matrix || size < 9 * sizeof(int32_t))
        return 0;
    const double degrees = av_display_rotation_get(reinterpret_cast<const int32_t *>(matrix));
    return std::isnan(degrees) ? 0 : -90.0 * double(std::lround(degrees / 90));
}

FrameHandle decodeFirstWithin(AVFormatContext *format, AVCodecContext *decoder, int streamIndex, int64_t from, int64_t to,
                              const std::function<bool()> &abandoned)
{
    const PacketHandle packet(av_packet_alloc());
    FrameHandle frame(av_frame_alloc());
    bool draining = false;
    while (true) {
        if (!draining) {
            const int read = av_read_frame(format, packet.get());
            if (read < 0) {
                draining = true;
                avcodec_send_packet(decoder, nullptr);
            } else {
                if (packet->stream_index == streamIndex)
                    avcodec_send_packet(decoder, packet.get());
                av_packet_unref(packet.get());
            }
        }
        while (avcodec_receive_frame(decoder, frame.get()) >= 0) {
            const int64_t start = frame->best_effort_timestamp;
            const int64_t end = start + std::max<int64_t>(frame->pkt_duration, 1);
            if (start == AV_NOPTS_VALUE || (end > from && start <= to))
                return frame;
            if (start > to || (abandoned && abandoned()))
                return nullptr;
            av_frame_unref(frame.get());
        }
        if (draining)
            return nullptr;
    }
}

FrameHandle seekFrame(AVFormatContext *format, AVCodecContext *decoder, int streamIndex, const FrameTarget &target,
                      const std::function<bool()> &abandoned)
{
    const AVRational timeBase = format->streams[streamIndex]->time_base;
    const int64_t at = streamTicks(target.seconds, timeBase);
    const int64_t from = std::isinf(target.toleranceBefore) ? INT64_MIN / 2 : at - streamTicks(target.toleranceBefore, timeBase);
    const int64_t to = std::isinf(target.toleranceAfter) ? INT64_MAX / 2 : at + streamTicks(target.toleranceAfter, timeBase);
    avcodec_flush_buffers(decoder);
    if (av_seek_frame(format, streamIndex, at, AVSEEK_FLAG_BACKWARD) < 0)
        av_seek_frame(format, streamIndex, 0, AVSEEK_FLAG_BACKWARD);
    return decodeFirstWithin(format, decoder, streamIndex, from, to, abandoned);
}

QImage uprightImage(const AVFrame *frame, double turn, QSize maximum)
{
    const bool turned = std::lround(turn / 90) % 2 != 0;
    const QImage stored = storedImage(frame, scaledStoredSize(QSize(frame->width, frame->height), turned, maximum));
    if (stored.isNull() || turn == 0)
        return stored;
    return stored.transformed(QTransform().rotate(turn));
}

} // namespace tavrix::platform
