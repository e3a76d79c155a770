#pragma once

#include "Platform/Media/FFmpegHandles.h"
#include "Platform/Media/FFmpegRgbImage.h"

#include <QImage>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace tavrix::test {

// What libavformat reads back from a written movie: each track's codec and format, its packet
// times, the first and last pictures, how many decoded, and the decoded sound.
struct MovieTrack {
    AVMediaType type = AVMEDIA_TYPE_UNKNOWN;
    AVCodecID codec = AV_CODEC_ID_NONE;
    int width = 0;
    int height = 0;
    int sampleRate = 0;
    int channels = 0;
    int64_t bitRate = 0;
    std::vector<int64_t> decodeTimes; // in the track's time base
    std::vector<int64_t> durations;
    double timeBase = 0; // seconds per tick
    double seconds = 0; // sum of packet durations
    double streamSeconds = 0; // the track's length as its header states it
    QImage firstPicture;
    QImage lastPicture;
    int pictures = 0; // decoded
    std::vector<float> left; // decoded samples of the first channel

    // Where the last packet ends on the movie's timeline.
    double endSeconds() const { return decodeTimes.empty() ? 0 : double(decodeTimes.back() + durations.back()) * timeBase; }
};

struct Movie {
    bool opened = false;
    double seconds = 0; // as the movie's header states it
    std::vector<MovieTrack> tracks;
};

// Sees each decoded picture of a video track with its time on the movie's timeline, in seconds.
using PictureVisitor = std::function<void(double seconds, const QImage &picture)>;

namespace probe {

inline QImage pictureOf(const AVFrame *frame)
{
    const platform::ScalerHandle toRgb(sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), frame->width,
                                                      frame->height, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr));
    sws_setColorspaceDetails(toRgb.get(), sws_getCoefficients(SWS_CS_ITU709), 0, sws_getCoefficients(SWS_CS_ITU709), 1, 0,
                             1 << 16, 1 << 16);
    return platform::scaledRgbImage(toRgb.get(), *frame, QSize(frame->width, frame->height));
}

inline void decodeInto(AVCodecContext *decoder, AVPacket *packet, MovieTrack &track, const PictureVisitor &visit)
{
    if (avcodec_send_packet(decoder, packet) < 0)
        return;
    AVFrame *frame = av_frame_alloc();
    while (avcodec_receive_frame(decoder, frame) >= 0) {
        if (track.type == AVMEDIA_TYPE_VIDEO) {
            ++track.pictures;
            track.lastPicture = pictureOf(frame);
            if (track.firstPicture.isNull())
                track.firstPicture = track.lastPicture;
            if (visit)
                visit(double(frame->best_effort_timestamp) * track.timeBase, track.lastPicture);
        } else if (track.type == AVMEDIA_TYPE_AUDIO && frame->format == AV_SAMPLE_FMT_FLTP) {
            const auto *samples = reinterpret_cast<const float *>(frame->data[0]);
            track.left.insert(track.left.end(), samples, samples + frame->nb_samples);
        }
        av_frame_unref(frame);
    }
    av_frame_free(&frame);
}

} // namespace probe

inline Movie readMovie(const QString &path, const PictureVisitor &visit = {})
{
    Movie movie;
    AVFormatContext *format = nullptr;
    if (avformat_open_input(&format, path.toLocal8Bit().constData(), nullptr, nullptr) < 0)
        return movie;
    if (avformat_find_stream_info(format, nullptr) < 0) {
        avformat_close_input(&format);
        return movie;
    }
    movie.opened = true;
    movie.seconds = format->duration > 0 ? double(format->duration) / AV_TIME_BASE : 0;
    std::vector<AVCodecContext *> decoders;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVCodecParameters *parameters = format->streams[i]->codecpar;
        MovieTrack track;
        track.type = parameters->codec_type;
        track.codec = parameters->codec_id;
        track.width = parameters->width;
        track.height = parameters->height;
        track.sampleRate = parameters->sample_rate;
        track.channels = parameters->ch_layout.nb_channels;
        track.bitRate = parameters->bit_rate;
        track.timeBase = av_q2d(format->streams[i]->time_base);
        track.streamSeconds = double(format->streams[i]->duration) * track.timeBase;
        movie.tracks.push_back(track);
        const AVCodec *codec = avcodec_find_decoder(parameters->codec_id);
        AVCodecContext *decoder = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(decoder, parameters);
        avcodec_open2(decoder, codec, nullptr);
        decoders.push_back(decoder);
    }
    AVPacket *packet = av_packet_alloc();
    while (av_read_frame(format, packet) >= 0) {
        MovieTrack &track = movie.tracks[size_t(packet->stream_index)];
        track.decodeTimes.push_back(packet->dts);
        track.durations.push_back(packet->duration);
        track.seconds += double(packet->duration) * av_q2d(format->streams[packet->stream_index]->time_base);
        probe::decodeInto(decoders[size_t(packet->stream_index)], packet, track, visit);
        av_packet_unref(packet);
    }
    for (size_t i = 0; i < decoders.size(); ++i) {
        probe::decodeInto(decoders[i], nullptr, movie.tracks[i], visit);
        avcodec_free_context(&decoders[i]);
    }
    av_packet_free(&packet);
    avformat_close_input(&format);
    return movie;
}

// The strength of one frequency in a run of samples (Goertzel).
inline double toneStrength(const std::vector<float> &samples, double hertz, int sampleRate)
{
    const double coefficient = 2 * std::cos(2 * M_PI * hertz / sampleRate);
    double previous = 0, beforePrevious = 0;
    for (float sample : samples) {
        const double current = sample + coefficient * previous - beforePrevious;
        beforePrevious = previous;
        previous = current;
    }
    return previous * previous + beforePrevious * beforePrevious - coefficient * previous * beforePrevious;
}

inline bool strictlyIncreasing(const std::vector<int64_t> &times)
{
    for (size_t i = 1; i < times.size(); ++i) {
        if (times[i] <= times[i - 1])
            return false;
    }
    return !times.empty();
}

// An AAC track as the recorder's writer makes them. A pure tone needs fewer bits than the
// encoder's 128 kbit/s allow, so the rate has a ceiling only.
inline bool isRecordedAac(const MovieTrack &track)
{
    return track.codec == AV_CODEC_ID_AAC && track.sampleRate == 44100 && track.channels == 2 && track.bitRate > 0 &&
           track.bitRate <= 136000;
}

// The largest difference of any channel of any pixel from `colour`.
inline int largestDifference(const QImage &image, QRgb colour)
{
    int largest = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(colour)), std::abs(qGreen(p) - qGreen(colour)),
                                std::abs(qBlue(p) - qBlue(colour))});
        }
    }
    return largest;
}

// Mean absolute difference per channel between two pictures of the same size.
inline double meanDifference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return 255;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    }
    return sum / (3.0 * a.width() * a.height());
}

} // namespace tavrix::test
