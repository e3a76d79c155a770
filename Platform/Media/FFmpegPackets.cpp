#include "Platform/Media/FFmpegPackets.h"

#include "Platform/Media/FFmpegError.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace tavrix::platform {

bool encodeInto(AVCodecContext *encoder, const AVFrame *frame, const PacketSink &sink, const QString &encoderName,
                QString *error)
{
    int result = avcodec_send_frame(encoder, frame);
    AVPacket *packet = av_packet_alloc();
    bool taken = true;
    while (result >= 0 && taken) {
        result = avcodec_receive_packet(encoder, packet);
        if (result >= 0)
            taken = sink(packet, error);
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    if (!taken)
        return false;
    if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
        return true;
    *error = QStringLiteral("The %1 encoder failed: %2").arg(encoderName, ffmpegErrorText(result));
    return false;
}

} // namespace tavrix::platform
