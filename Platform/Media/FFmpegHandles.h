#pragma once

#include <QByteArray>

#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace tavrix::platform {

// Owners of libav* objects, freed the way each must be.
struct FFmpegDeleter {
    void operator()(AVFormatContext *format) const { avformat_close_input(&format); }
    void operator()(AVCodecContext *codec) const { avcodec_free_context(&codec); }
    void operator()(AVFrame *frame) const { av_frame_free(&frame); }
    void operator()(AVPacket *packet) const { av_packet_free(&packet); }
    void operator()(SwrContext *resampler) const { swr_free(&resampler); }
    void operator()(SwsContext *scaler) const { sws_freeContext(scaler); }
};

using InputHandle = std::unique_ptr<AVFormatContext, FFmpegDeleter>;
using CodecHandle = std::unique_ptr<AVCodecContext, FFmpegDeleter>;
using FrameHandle = std::unique_ptr<AVFrame, FFmpegDeleter>;
using PacketHandle = std::unique_ptr<AVPacket, FFmpegDeleter>;
using ResamplerHandle = std::unique_ptr<SwrContext, FFmpegDeleter>;
using ScalerHandle = std::unique_ptr<SwsContext, FFmpegDeleter>;

// Opens `path` and reads its stream information; null when either fails, with the code.
inline InputHandle openInput(const QByteArray &path, int *result)
{
    AVFormatContext *opened = nullptr;
    *result = avformat_open_input(&opened, path.constData(), nullptr, nullptr);
    if (*result < 0)
        return nullptr;
    InputHandle input(opened);
    *result = avformat_find_stream_info(input.get(), nullptr);
    return *result < 0 ? nullptr : std::move(input);
}

// A decoder opened on the stream's parameters with frame threads; null when it cannot be.
inline CodecHandle openDecoder(const AVStream *stream)
{
    const AVCodec *codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec)
        return nullptr;
    CodecHandle decoder(avcodec_alloc_context3(codec));
    if (!decoder || avcodec_parameters_to_context(decoder.get(), stream->codecpar) < 0)
        return nullptr;
    decoder->thread_count = 0;
    decoder->pkt_timebase = stream->time_base;
    return avcodec_open2(decoder.get(), codec, nullptr) < 0 ? nullptr : std::move(decoder);
}

} // namespace tavrix::platform
