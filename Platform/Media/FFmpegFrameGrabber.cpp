#include "Platform/Media/FFmpegFrameGrabber.h"

#include <QTransform>

#include <cmath>
#include <memory>

#include "Platform/Media/FFmpegHandles.h"

extern "C" {
#include <libavutil/display.h>
}

namespace tavrix::platform {

namespace {

// The editor's times are whole 1/600 s: rescaled exactly into the stream's time base.
int64_t streamTicks(double seconds, AVRational timeBase)
{
    return av_rescale_q(std::llround(seconds * 600), AVRational{1, 600}, timeBase);
}

// Clockwise degrees that make the stored picture upright.
double uprightTurn(const AVStream *stream)
{
    size_t size = 0;
    const uint8_t *matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (!matrix || size < 9 * sizeof(int32_t))
        return 0;
    const double degrees = av_display_rotation_get(reinterpret_cast<const int32_t *>(matrix));
    return std::isnan(degrees) ? 0 : -90.0 * double(std::lround(degrees / 90));
}

// The stored size to scale to, so that the upright picture fits `maximum` keeping its shape;
// never enlarged.
QSize scaledSize(QSize stored, bool turned, QSize maximum)
{
    const QSize upright = turned ? stored.transposed() : stored;
    if (maximum.isEmpty() || (upright.width() <= maximum.width() && upright.height() <= maximum.height()))
        return stored;
    const double scale = std::min(double(maximum.width()) / upright.width(), double(maximum.height()) / upright.height());
    const QSize fitted(std::max(1, int(std::lround(upright.width() * scale))),
                       std::max(1, int(std::lround(upright.height() * scale))));
    return turned ? fitted.transposed() : fitted;
}

QImage toImage(const AVFrame *frame, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    const ScalerHandle scaler(sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), size.width(),
                                             size.height(), AV_PIX_FMT_BGRA, SWS_AREA, nullptr, nullptr, nullptr));
    if (!scaler)
        return {};
    const bool fullRange = frame->color_range == AVCOL_RANGE_JPEG;
    sws_setColorspaceDetails(scaler.get(), sws_getCoefficients(SWS_CS_ITU709), fullRange ? 1 : 0,
                             sws_getCoefficients(SWS_CS_ITU709), 1, 0, 1 << 16, 1 << 16);
    uint8_t *rows[4] = {image.bits(), nullptr, nullptr, nullptr};
    const int strides[4] = {int(image.bytesPerLine()), 0, 0, 0};
    sws_scale(scaler.get(), frame->data, frame->linesize, 0, frame->height, rows, strides);
    return image;
}

// The first decoded frame whose display interval meets [from, to] (stream ticks).
FrameHandle decodeFirstWithin(AVFormatContext *format, AVCodecContext *decoder, int streamIndex, int64_t from, int64_t to)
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
            if (start > to)
                return nullptr;
            av_frame_unref(frame.get());
        }
        if (draining)
            return nullptr;
    }
}

} // namespace

FFmpegFrameGrabber::FFmpegFrameGrabber(Scheduler &scheduler)
    : m_queue(QStringLiteral("me.melnor.tavrix.editor.frames"), scheduler)
{
}

QCoro::Task<std::optional<QImage>> FFmpegFrameGrabber::grab(QString path, FrameRequest request)
{
    // Named, not a temporary in the co_await: GCC 12 destroys such temporaries twice.
    std::function<std::optional<QImage>()> work = [path, request] { return grabNow(path, request); };
    std::optional<QImage> image = co_await m_queue.result<std::optional<QImage>>(std::move(work));
    co_return image;
}

std::optional<QImage> FFmpegFrameGrabber::grabNow(const QString &path, const FrameRequest &request)
{
    int opened = 0;
    const InputHandle format = openInput(path.toLocal8Bit(), &opened);
    if (!format)
        return std::nullopt;
    const int streamIndex = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (streamIndex < 0)
        return std::nullopt;
    const AVStream *stream = format->streams[streamIndex];
    const CodecHandle decoder = openDecoder(stream);
    if (!decoder)
        return std::nullopt;

    const int64_t target = streamTicks(request.seconds, stream->time_base);
    // An infinite tolerance takes whatever frame decodes first.
    const int64_t from = std::isinf(request.toleranceBefore) ? INT64_MIN / 2
                                                             : target - streamTicks(request.toleranceBefore, stream->time_base);
    const int64_t to = std::isinf(request.toleranceAfter) ? INT64_MAX / 2
                                                          : target + streamTicks(request.toleranceAfter, stream->time_base);
    if (av_seek_frame(format.get(), streamIndex, target, AVSEEK_FLAG_BACKWARD) < 0)
        av_seek_frame(format.get(), streamIndex, 0, AVSEEK_FLAG_BACKWARD);
    const FrameHandle frame = decodeFirstWithin(format.get(), decoder.get(), streamIndex, from, to);
    if (!frame)
        return std::nullopt;

    const double turn = uprightTurn(stream);
    const bool turned = std::lround(turn / 90) % 2 != 0;
    const QImage stored = toImage(frame.get(), scaledSize(QSize(frame->width, frame->height), turned, request.maximumSize));
    if (stored.isNull())
        return std::nullopt;
    return turn == 0 ? stored : stored.transformed(QTransform().rotate(turn));
}

} // namespace tavrix::platform
