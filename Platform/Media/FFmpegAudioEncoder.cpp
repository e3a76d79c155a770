#include "Platform/Media/FFmpegAudioEncoder.h"

#include "Platform/Media/FFmpegError.h"
#include "Platform/Media/FFmpegPackets.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>

namespace tavrix::platform {

namespace {

// Clock jitter below this (5 ms) keeps the samples as they are; beyond it the track is mended.
int64_t toleratedSamples(int rate)
{
    return rate / 200;
}
constexpr int silenceChunk = 4096;

const AVCodec *aac()
{
    return avcodec_find_encoder_by_name("aac");
}

} // namespace

bool FFmpegAudioEncoder::isAvailable()
{
    return aac() != nullptr;
}

bool FFmpegAudioEncoder::supportsSampleRate(int rate)
{
    const AVCodec *codec = aac();
    for (const int *supported = codec ? codec->supported_samplerates : nullptr; supported && *supported; ++supported) {
        if (*supported == rate)
            return true;
    }
    return false;
}

std::unique_ptr<FFmpegAudioEncoder> FFmpegAudioEncoder::open(bool globalHeader, QString *error, int rate,
                                                             int64_t averageBitRate)
{
    const AVCodec *codec = aac();
    if (!codec) {
        *error = QStringLiteral("This FFmpeg build has no AAC encoder; install an FFmpeg with its aac encoder.");
        return nullptr;
    }
    std::unique_ptr<FFmpegAudioEncoder> encoder(new FFmpegAudioEncoder);
    AVCodecContext *context = encoder->m_context = avcodec_alloc_context3(codec);
    context->sample_fmt = AV_SAMPLE_FMT_FLTP;
    context->sample_rate = rate;
    av_channel_layout_default(&context->ch_layout, channels);
    context->bit_rate = averageBitRate;
    context->time_base = AVRational{1, rate};
    encoder->m_rate = rate;
    if (globalHeader)
        context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    const int result = avcodec_open2(context, codec, nullptr);
    encoder->m_fifo = av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, channels, context->frame_size * 4);
    if (result < 0 || !encoder->m_fifo) {
        *error = QStringLiteral("Could not open the AAC encoder: %1").arg(ffmpegErrorText(result < 0 ? result : AVERROR(ENOMEM)));
        return nullptr;
    }
    return encoder;
}

FFmpegAudioEncoder::~FFmpegAudioEncoder()
{
    if (m_fifo)
        av_audio_fifo_free(m_fifo);
    swr_free(&m_resampler);
    avcodec_free_context(&m_context);
}

bool FFmpegAudioEncoder::prepareResampler(const Buffer &buffer, QString *error)
{
    if (m_resampler && buffer.sampleRate == m_inputRate && buffer.channels == m_inputChannels && buffer.format == m_inputFormat)
        return true;
    swr_free(&m_resampler);
    AVChannelLayout input{};
    av_channel_layout_default(&input, buffer.channels);
    const AVSampleFormat format = buffer.format == SampleFormat::float32 ? AV_SAMPLE_FMT_FLT : AV_SAMPLE_FMT_S16;
    int result = swr_alloc_set_opts2(&m_resampler, &m_context->ch_layout, AV_SAMPLE_FMT_FLTP, m_rate, &input, format,
                                     buffer.sampleRate, 0, nullptr);
    av_channel_layout_uninit(&input);
    if (result >= 0)
        result = swr_init(m_resampler);
    if (result < 0) {
        *error = QStringLiteral("Could not convert audio of %1 Hz with %2 channels: %3")
                     .arg(buffer.sampleRate).arg(buffer.channels).arg(ffmpegErrorText(result));
        swr_free(&m_resampler);
        return false;
    }
    m_inputRate = buffer.sampleRate;
    m_inputChannels = buffer.channels;
    m_inputFormat = buffer.format;
    return true;
}

bool FFmpegAudioEncoder::add(const Buffer &buffer, const PacketSink &sink, QString *error)
{
    if (buffer.frames <= 0 || buffer.channels <= 0 || buffer.sampleRate <= 0)
        return true;
    if (!prepareResampler(buffer, error))
        return false;
    const int64_t firstSample = av_rescale_rnd(buffer.time, m_rate, 1000000000, AV_ROUND_NEAR_INF);
    for (int64_t gap = firstSample - m_placed; gap > toleratedSamples(m_rate); gap = firstSample - m_placed) {
        const int frames = int(std::min<int64_t>(gap, silenceChunk));
        uint8_t **silence = nullptr;
        av_samples_alloc_array_and_samples(&silence, nullptr, channels, frames, AV_SAMPLE_FMT_FLTP, 0);
        av_samples_set_silence(silence, 0, frames, channels, AV_SAMPLE_FMT_FLTP);
        place(silence, frames, m_placed);
        av_freep(&silence[0]);
        av_freep(&silence);
        if (!encodeReady(m_context->frame_size, sink, error))
            return false;
    }
    const int capacity = swr_get_out_samples(m_resampler, buffer.frames);
    uint8_t **planes = nullptr;
    av_samples_alloc_array_and_samples(&planes, nullptr, channels, capacity, AV_SAMPLE_FMT_FLTP, 0);
    const auto *input = static_cast<const uint8_t *>(buffer.samples);
    const int converted = swr_convert(m_resampler, planes, capacity, &input, buffer.frames);
    if (converted > 0)
        place(planes, converted, firstSample);
    av_freep(&planes[0]);
    av_freep(&planes);
    if (converted < 0) {
        *error = QStringLiteral("Could not convert an audio buffer: %1").arg(ffmpegErrorText(converted));
        return false;
    }
    return encodeReady(m_context->frame_size, sink, error);
}

void FFmpegAudioEncoder::place(uint8_t **planes, int frames, int64_t firstSample)
{
    const int64_t overlap = m_placed - firstSample;
    const int skip = overlap > toleratedSamples(m_rate) ? int(std::min<int64_t>(overlap, frames)) : 0;
    if (skip == frames)
        return;
    void *from[channels];
    for (int c = 0; c < channels; ++c)
        from[c] = planes[c] + size_t(skip) * sizeof(float);
    av_audio_fifo_write(m_fifo, from, frames - skip);
    m_placed += frames - skip;
}

bool FFmpegAudioEncoder::encodeReady(int minimum, const PacketSink &sink, QString *error)
{
    while (av_audio_fifo_size(m_fifo) >= minimum && av_audio_fifo_size(m_fifo) > 0) {
        if (!send(false, std::min(av_audio_fifo_size(m_fifo), m_context->frame_size), sink, error))
            return false;
    }
    return true;
}

bool FFmpegAudioEncoder::finish(const PacketSink &sink, QString *error)
{
    return encodeReady(1, sink, error) && send(true, 0, sink, error);
}

bool FFmpegAudioEncoder::send(bool last, int frames, const PacketSink &sink, QString *error)
{
    AVFrame *frame = nullptr;
    if (!last) {
        frame = av_frame_alloc();
        frame->nb_samples = frames;
        frame->format = AV_SAMPLE_FMT_FLTP;
        frame->sample_rate = m_rate;
        av_channel_layout_copy(&frame->ch_layout, &m_context->ch_layout);
        av_frame_get_buffer(frame, 0);
        av_audio_fifo_read(m_fifo, reinterpret_cast<void **>(frame->data), frames);
        frame->pts = m_encoded;
        m_encoded += frames;
    }
    const bool sent = encodeInto(m_context, frame, sink, QStringLiteral("AAC"), error);
    av_frame_free(&frame);
    return sent;
}

} // namespace tavrix::platform
