#include "Platform/Camera/FFmpegCameraReader.h"

#include "Platform/Media/FFmpegError.h"
#include "Platform/Media/FFmpegRgbImage.h"

extern "C" {
#include <libavdevice/avdevice.h>
}

#include <cmath>
#include <mutex>

namespace tavrix::platform {

namespace {

int cameraInterrupted(void *keepGoing)
{
    return (*static_cast<FFmpegCameraReader::KeepGoing *>(keepGoing))() ? 0 : 1;
}

// The JPEG formats are their plain twins at full range.
AVPixelFormat plainFormat(AVPixelFormat format, bool *fullRange)
{
    switch (format) {
    case AV_PIX_FMT_YUVJ420P: *fullRange = true; return AV_PIX_FMT_YUV420P;
    case AV_PIX_FMT_YUVJ422P: *fullRange = true; return AV_PIX_FMT_YUV422P;
    case AV_PIX_FMT_YUVJ444P: *fullRange = true; return AV_PIX_FMT_YUV444P;
    case AV_PIX_FMT_YUVJ440P: *fullRange = true; return AV_PIX_FMT_YUV440P;
    default: return format;
    }
}

// The smallest size of the picture's shape that covers `target`.
QSize coveringSize(const QSize &picture, const QSize &target)
{
    const double scale = std::max(double(target.width()) / picture.width(), double(target.height()) / picture.height());
    return QSize(std::max(target.width(), int(std::ceil(picture.width() * scale))),
                 std::max(target.height(), int(std::ceil(picture.height() * scale))));
}

} // namespace

std::optional<QString> FFmpegCameraReader::open(const FFmpegCameraInput &input, KeepGoing keepGoing)
{
    static std::once_flag devicesRegistered;
    std::call_once(devicesRegistered, [] { avdevice_register_all(); });
    m_keepGoing = std::move(keepGoing);
    const AVInputFormat *format = av_find_input_format(input.format.constData());
    if (!format)
        return QStringLiteral("this FFmpeg has no %1 input").arg(QString::fromLatin1(input.format));
    AVDictionary *options = nullptr;
    for (const auto &option : input.options)
        av_dict_set(&options, option.first.constData(), option.second.constData(), 0);
    AVFormatContext *context = avformat_alloc_context();
    context->interrupt_callback = {cameraInterrupted, &m_keepGoing};
    int result = avformat_open_input(&context, input.url.constData(), format, &options);
    av_dict_free(&options);
    if (result < 0)
        return QString::fromLocal8Bit(input.url) + QStringLiteral(": ") + ffmpegErrorText(result);
    m_input.reset(context);
    result = avformat_find_stream_info(context, nullptr);
    if (result < 0)
        return QString::fromLocal8Bit(input.url) + QStringLiteral(": ") + ffmpegErrorText(result);
    return openDecoder();
}

std::optional<QString> FFmpegCameraReader::openDecoder()
{
    m_stream = av_find_best_stream(m_input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (m_stream < 0)
        return QStringLiteral("the camera gives no picture");
    const AVStream *stream = m_input->streams[m_stream];
    m_decoder = platform::openDecoder(stream);
    if (!m_decoder)
        return QStringLiteral("no decoder for the camera's %1 pictures").arg(QString::fromLatin1(avcodec_get_name(stream->codecpar->codec_id)));
    return std::nullopt;
}

std::optional<QString> FFmpegCameraReader::read(const std::function<QSize()> &frameSize, const std::function<void(QImage)> &deliver)
{
    const PacketHandle packet(av_packet_alloc());
    const FrameHandle frame(av_frame_alloc());
    while (m_keepGoing()) {
        const int result = av_read_frame(m_input.get(), packet.get());
        if (result == AVERROR(EAGAIN))
            continue;
        if (result < 0)
            return m_keepGoing() ? std::optional(QStringLiteral("the camera stopped: ") + ffmpegErrorText(result)) : std::nullopt;
        bool ours = packet->stream_index == m_stream;
        if (ours && avcodec_send_packet(m_decoder.get(), packet.get()) < 0)
            ours = false;
        av_packet_unref(packet.get());
        while (ours && avcodec_receive_frame(m_decoder.get(), frame.get()) == 0) {
            const QSize size = frameSize();
            if (!size.isEmpty())
                deliver(filled(*frame, size));
            av_frame_unref(frame.get());
        }
    }
    return std::nullopt;
}

QImage FFmpegCameraReader::filled(const AVFrame &frame, const QSize &size)
{
    const QSize covering = coveringSize(QSize(frame.width, frame.height), size);
    bool fullRange = frame.color_range == AVCOL_RANGE_JPEG;
    const AVPixelFormat source = plainFormat(AVPixelFormat(frame.format), &fullRange);
    m_scaler.reset(sws_getCachedContext(m_scaler.release(), frame.width, frame.height, source, covering.width(),
                                        covering.height(), AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!m_scaler)
        return QImage();
    const int *coefficients = sws_getCoefficients(SWS_CS_DEFAULT);
    sws_setColorspaceDetails(m_scaler.get(), coefficients, fullRange ? 1 : 0, coefficients, 1, 0, 1 << 16, 1 << 16);
    const QImage scaled = scaledRgbImage(m_scaler.get(), frame, covering);
    if (scaled.isNull())
        return QImage();
    // Centred: the picture's overhang is cut equally on both sides.
    return scaled.copy(QRect(QPoint((covering.width() - size.width()) / 2, (covering.height() - size.height()) / 2), size));
}

} // namespace tavrix::platform
