#include "MovieCheck.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace tavrix::bench {

namespace {

struct Closer {
    void operator()(AVFormatContext *context) const { avformat_close_input(&context); }
    void operator()(AVCodecContext *context) const { avcodec_free_context(&context); }
    void operator()(AVPacket *packet) const { av_packet_free(&packet); }
    void operator()(AVFrame *frame) const { av_frame_free(&frame); }
};

// Decodes the track from `from` to its end, handing each picture to `onPicture`; false when the
// track cannot be decoded or sought.
bool decodeFrom(AVFormatContext *format, int stream, int64_t from, const std::function<void(const AVFrame &)> &onPicture)
{
    const AVCodecParameters *parameters = format->streams[stream]->codecpar;
    const AVCodec *codec = avcodec_find_decoder(parameters->codec_id);
    std::unique_ptr<AVCodecContext, Closer> decoder(avcodec_alloc_context3(codec));
    if (!codec || avcodec_parameters_to_context(decoder.get(), parameters) < 0 || avcodec_open2(decoder.get(), codec, nullptr) < 0
        || av_seek_frame(format, stream, from, AVSEEK_FLAG_BACKWARD) < 0)
        return false;
    std::unique_ptr<AVPacket, Closer> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, Closer> frame(av_frame_alloc());
    auto drain = [&] {
        while (avcodec_receive_frame(decoder.get(), frame.get()) >= 0)
            onPicture(*frame);
    };
    while (av_read_frame(format, packet.get()) >= 0) {
        if (packet->stream_index == stream && avcodec_send_packet(decoder.get(), packet.get()) >= 0)
            drain();
        av_packet_unref(packet.get());
    }
    avcodec_send_packet(decoder.get(), nullptr);
    drain();
    return true;
}

// Decodes from the last key frame to the end; true when the final packet's picture comes out.
bool decodesLastFrame(AVFormatContext *format, int stream, int64_t lastKey, int64_t lastTime)
{
    int64_t lastDecoded = AV_NOPTS_VALUE;
    const bool decoded = decodeFrom(format, stream, lastKey, [&](const AVFrame &frame) { lastDecoded = frame.best_effort_timestamp; });
    return decoded && lastDecoded == lastTime;
}

// Mean absolute luma difference, over a sparse grid, above which a frame shows a new picture.
// One step of the bench's scene (6 pixels of scrolling) differs by several levels; a repeated
// picture by the codec's refinement at most, a fraction of a level.
constexpr double newPictureDifference = 1.0;
constexpr int gridStep = 8;

double lumaDifference(const AVFrame &frame, std::vector<uint8_t> &previous)
{
    std::vector<uint8_t> samples;
    samples.reserve(size_t(frame.width / gridStep + 1) * size_t(frame.height / gridStep + 1));
    for (int y = 0; y < frame.height; y += gridStep) {
        for (int x = 0; x < frame.width; x += gridStep)
            samples.push_back(frame.data[0][size_t(y) * size_t(frame.linesize[0]) + size_t(x)]);
    }
    double total = 0;
    const bool comparable = previous.size() == samples.size();
    for (size_t i = 0; comparable && i < samples.size(); ++i)
        total += std::abs(int(samples[i]) - int(previous[i]));
    previous.swap(samples);
    return comparable ? total / double(previous.size()) : 256;
}

// Decodes the whole track and counts the frames whose picture differs from the one before.
long countNewPictures(AVFormatContext *format, int stream)
{
    std::vector<uint8_t> previous;
    long pictures = 0;
    decodeFrom(format, stream, 0, [&](const AVFrame &frame) { pictures += lumaDifference(frame, previous) > newPictureDifference; });
    return pictures;
}

} // namespace

MovieCheck MovieCheck::of(const QString &path)
{
    MovieCheck check;
    AVFormatContext *opened = nullptr;
    if (avformat_open_input(&opened, path.toLocal8Bit().constData(), nullptr, nullptr) < 0)
        return check;
    std::unique_ptr<AVFormatContext, Closer> format(opened);
    if (avformat_find_stream_info(format.get(), nullptr) < 0)
        return check;
    check.opened = true;
    const int video = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    for (unsigned i = 0; i < format->nb_streams; ++i)
        check.audioTracks += format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO;
    if (video < 0)
        return check;
    std::unique_ptr<AVPacket, Closer> packet(av_packet_alloc());
    int64_t lastKey = AV_NOPTS_VALUE, lastTime = AV_NOPTS_VALUE;
    while (av_read_frame(format.get(), packet.get()) >= 0) {
        if (packet->stream_index == video) {
            ++check.videoFrames;
            if (packet->flags & AV_PKT_FLAG_KEY)
                lastKey = lastKey == AV_NOPTS_VALUE ? packet->pts : std::max(lastKey, packet->pts);
            lastTime = lastTime == AV_NOPTS_VALUE ? packet->pts : std::max(lastTime, packet->pts);
        }
        av_packet_unref(packet.get());
    }
    check.lastFrameDecodes = lastKey != AV_NOPTS_VALUE && decodesLastFrame(format.get(), video, lastKey, lastTime);
    check.newPictures = countNewPictures(format.get(), video);
    return check;
}

} // namespace tavrix::bench
