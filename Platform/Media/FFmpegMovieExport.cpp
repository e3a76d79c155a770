#include "Platform/Media/FFmpegMovieExport.h"

#include "Platform/Media/FFmpegError.h"
#include "Platform/Media/FFmpegHandles.h"
#include "Platform/Media/FFmpegMovieFile.h"
#include "Platform/Media/FFmpegPackets.h"

#include <QFile>

#include <algorithm>
#include <climits>
#include <map>
#include <numeric>
#include <set>
#include <vector>

extern "C" {
#include <libavutil/opt.h>
}

namespace tavrix::platform {

namespace {

constexpr AVRational editorTimeBase{1, 600};
constexpr int aacFrame = 1024;

// A time base in which both the editor's ticks and the stream's are whole numbers, so that
// trimming never rounds; 1/90000 when there is none.
AVRational exactTimeBase(AVRational stream)
{
    if (stream.num == 1) {
        const long long common = std::lcm(600LL, (long long)stream.den);
        if (common <= INT_MAX)
            return {1, int(common)};
    }
    return {1, 90000};
}

struct MixTrack {
    int stream = -1;
    CodecHandle decoder;
    ResamplerHandle resampler;
    std::optional<int64_t> position; // samples after the span's start
    bool finished = false;
};

// One export, start to end, on the calling thread.
class SpanExport {
public:
    explicit SpanExport(const MovieExportSpec &spec) : m_spec(spec) {}

    MovieExportResult run()
    {
        MovieExportResult result;
        result.failure = build();
        if (!result.failure)
            result.failure = pump();
        if (!result.failure)
            result.failure = settle();
        if (result.failure && m_file)
            m_file->abandon();
        result.audioTracksWritten = int(m_passThrough.size()) + (m_audioEncoder ? 1 : 0);
        result.audioSources = m_audioSources;
        return result;
    }

private:
    std::optional<QString> build()
    {
        int opened = 0;
        m_input = openInput(QFile::encodeName(m_spec.sourcePath), &opened);
        if (!m_input)
            return QStringLiteral("Could not read the movie %1: %2").arg(m_spec.sourcePath, ffmpegErrorText(opened));
        m_videoStream = av_find_best_stream(m_input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (m_videoStream < 0)
            return QStringLiteral("The movie has no picture.");
        const AVStream *video = m_input->streams[m_videoStream];
        m_videoDecoder = openDecoder(video);
        if (!m_videoDecoder)
            return QStringLiteral("The movie's picture cannot be decoded.");
        m_videoBase = video->time_base;
        m_outBase = exactTimeBase(m_videoBase);

        QString error;
        m_file = FFmpegMovieFile::create(m_spec.outputPath,
                                         m_spec.fileType == MediaFileType::mov ? FFmpegMovieFile::Container::mov
                                                                               : FFmpegMovieFile::Container::mp4,
                                         &error);
        if (!m_file)
            return error;
        m_file->setFastStart();
        if (auto failure = openVideoEncoder(video))
            return failure;
        if (auto failure = openAudio())
            return failure;
        if (!m_file->writeHeader(&error))
            return error;
        if (m_spec.start600 > 0)
            av_seek_frame(m_input.get(), -1, av_rescale_q(m_spec.start600, editorTimeBase, AV_TIME_BASE_Q),
                          AVSEEK_FLAG_BACKWARD);
        return std::nullopt;
    }

    std::optional<QString> openVideoEncoder(const AVStream *video)
    {
        const AVCodec *codec = avcodec_find_encoder_by_name("libx264");
        if (!codec)
            return QStringLiteral("This FFmpeg build has no H.264 encoder (libx264); install an FFmpeg with libx264.");
        m_videoEncoder.reset(avcodec_alloc_context3(codec));
        AVCodecContext *encoder = m_videoEncoder.get();
        encoder->width = m_spec.width;
        encoder->height = m_spec.height;
        encoder->pix_fmt = AV_PIX_FMT_YUV420P;
        encoder->time_base = m_outBase;
        encoder->framerate = video->avg_frame_rate;
        encoder->bit_rate = m_spec.videoBitRate;
        encoder->thread_count = 0;
        encoder->colorspace = m_videoDecoder->colorspace;
        encoder->color_primaries = m_videoDecoder->color_primaries;
        encoder->color_trc = m_videoDecoder->color_trc;
        encoder->color_range = m_videoDecoder->color_range;
        if (m_file->wantsGlobalHeader())
            encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        av_opt_set(encoder->priv_data, "preset", MovieExportSpec::preset, 0);
        const int opened = avcodec_open2(encoder, codec, nullptr);
        if (opened < 0)
            return QStringLiteral("Could not open the H.264 encoder for %1x%2: %3")
                .arg(m_spec.width).arg(m_spec.height).arg(ffmpegErrorText(opened));
        m_videoTrack = m_file->addTrack(encoder);
        if (m_videoTrack < 0)
            return QStringLiteral("The movie container cannot hold this track.");
        size_t size = 0;
        const uint8_t *matrix = av_stream_get_side_data(video, AV_PKT_DATA_DISPLAYMATRIX, &size);
        if (!m_spec.compose && matrix && !m_file->setDisplayMatrix(m_videoTrack, matrix, size))
            return QStringLiteral("Could not keep the picture's rotation.");
        return std::nullopt;
    }

    std::optional<QString> openAudio()
    {
        std::vector<int> streams;
        for (unsigned i = 0; i < m_input->nb_streams; ++i)
            if (m_input->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
                streams.push_back(int(i));
        m_audioSources = int(streams.size());
        if (streams.empty())
            return std::nullopt;
        if (m_spec.passThroughAudio) {
            for (int index : streams) {
                const AVStream *stream = m_input->streams[index];
                const int track = m_file->addCopiedTrack(stream->codecpar, stream->time_base);
                if (track < 0)
                    return QStringLiteral("The movie container cannot hold this sound track.");
                m_passThrough[index] = track;
            }
            return std::nullopt;
        }
        const int firstRate = m_input->streams[streams.front()]->codecpar->sample_rate;
        m_sampleRate = firstRate > 0 ? firstRate : 44'100;
        for (int index : streams) {
            MixTrack track;
            track.stream = index;
            track.decoder = openDecoder(m_input->streams[index]);
            if (!track.decoder)
                return QStringLiteral("A sound track of the movie cannot be decoded.");
            SwrContext *resampler = nullptr;
            AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
            if (swr_alloc_set_opts2(&resampler, &stereo, AV_SAMPLE_FMT_FLTP, m_sampleRate, &track.decoder->ch_layout,
                                    track.decoder->sample_fmt, track.decoder->sample_rate, 0, nullptr) < 0 ||
                swr_init(resampler) < 0) {
                swr_free(&resampler);
                return QStringLiteral("A sound track of the movie cannot be resampled.");
            }
            track.resampler.reset(resampler);
            m_mixTracks.push_back(std::move(track));
        }
        const AVCodec *codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
        if (!codec)
            return QStringLiteral("This FFmpeg build has no AAC encoder; install an FFmpeg with its aac encoder.");
        m_audioEncoder.reset(avcodec_alloc_context3(codec));
        AVCodecContext *encoder = m_audioEncoder.get();
        encoder->sample_fmt = AV_SAMPLE_FMT_FLTP;
        encoder->sample_rate = m_sampleRate;
        encoder->bit_rate = MovieExportSpec::audioBitRate;
        encoder->time_base = {1, m_sampleRate};
        av_channel_layout_default(&encoder->ch_layout, 2);
        if (m_file->wantsGlobalHeader())
            encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        const int opened = avcodec_open2(encoder, codec, nullptr);
        if (opened < 0)
            return QStringLiteral("Could not open the AAC encoder: %1").arg(ffmpegErrorText(opened));
        m_audioTrack = m_file->addTrack(encoder);
        if (m_audioTrack < 0)
            return QStringLiteral("The movie container cannot hold this sound track.");
        if (m_spec.end600)
            m_totalSamples = av_rescale_q(*m_spec.end600 - m_spec.start600, editorTimeBase, {1, m_sampleRate});
        return std::nullopt;
    }

    // Reads the file once, every stream in the order stored.
    std::optional<QString> pump()
    {
        const PacketHandle packet(av_packet_alloc());
        while (!allDone()) {
            const int read = av_read_frame(m_input.get(), packet.get());
            if (read == AVERROR_EOF)
                break;
            // A damaged or cut file must not pass for a complete export.
            if (read < 0)
                return QStringLiteral("Could not read the movie %1: %2").arg(m_spec.sourcePath, ffmpegErrorText(read));
            std::optional<QString> failure = route(packet.get());
            av_packet_unref(packet.get());
            if (failure)
                return failure;
        }
        if (auto failure = decodeVideo(nullptr))
            return failure;
        for (MixTrack &track : m_mixTracks) {
            if (auto failure = decodeSound(track, nullptr))
                return failure;
            track.finished = true;
        }
        return std::nullopt;
    }

    std::optional<QString> route(AVPacket *packet)
    {
        if (packet->stream_index == m_videoStream)
            return m_videoDone ? std::nullopt : decodeVideo(packet);
        if (const auto copied = m_passThrough.find(packet->stream_index); copied != m_passThrough.end())
            return copyPacket(packet, copied->second);
        for (MixTrack &track : m_mixTracks)
            if (track.stream == packet->stream_index && !track.finished)
                return decodeSound(track, packet);
        return std::nullopt;
    }

    bool allDone() const
    {
        const bool soundDone = std::all_of(m_mixTracks.begin(), m_mixTracks.end(), [](const MixTrack &t) { return t.finished; }) &&
                               m_passThroughDone.size() == m_passThrough.size();
        return m_videoDone && soundDone;
    }

    bool beforeStart(int64_t time, AVRational base) const
    {
        return av_compare_ts(time, base, m_spec.start600, editorTimeBase) < 0;
    }
    bool atOrAfterEnd(int64_t time, AVRational base) const
    {
        return m_spec.end600 && av_compare_ts(time, base, *m_spec.end600, editorTimeBase) >= 0;
    }

    // Packets starting inside the span, moved back by its start.
    std::optional<QString> copyPacket(AVPacket *packet, int track)
    {
        const AVRational base = m_input->streams[packet->stream_index]->time_base;
        if (packet->pts == AV_NOPTS_VALUE || beforeStart(packet->pts, base))
            return std::nullopt;
        if (atOrAfterEnd(packet->pts, base)) {
            m_passThroughDone.insert(packet->stream_index);
            return std::nullopt;
        }
        const int64_t shift = av_rescale_q(m_spec.start600, editorTimeBase, base);
        packet->pts -= shift;
        if (packet->dts != AV_NOPTS_VALUE)
            packet->dts -= shift;
        packet->pos = -1;
        QString error;
        return m_file->write(track, packet, base, &error) ? std::nullopt : std::optional(error);
    }

    std::optional<QString> decodeVideo(const AVPacket *packet)
    {
        if (avcodec_send_packet(m_videoDecoder.get(), packet) < 0 && packet)
            return std::nullopt; // a damaged packet: its frame is skipped
        FrameHandle frame(av_frame_alloc());
        while (avcodec_receive_frame(m_videoDecoder.get(), frame.get()) >= 0) {
            const int64_t time = frame->best_effort_timestamp;
            if (m_pending) {
                if (auto failure = settleFrame(time))
                    return failure;
            }
            m_pending.reset(av_frame_clone(frame.get()));
            m_lastInterval = m_pending ? std::max<int64_t>(m_pending->pkt_duration, m_lastInterval) : m_lastInterval;
            av_frame_unref(frame.get());
        }
        if (!packet && m_pending) {
            const int64_t end = m_pending->best_effort_timestamp + std::max<int64_t>(m_lastInterval, 1);
            if (auto failure = settleFrame(end))
                return failure;
            m_pending.reset();
            return flushVideo();
        }
        return std::nullopt;
    }

    int64_t outputTime(int64_t time) const
    {
        if (beforeStart(time, m_videoBase))
            return 0;
        return av_rescale_q(time, m_videoBase, m_outBase) - av_rescale_q(m_spec.start600, editorTimeBase, m_outBase);
    }

    // The pending frame, now that the next one (or the file's end) says where it stops showing.
    std::optional<QString> settleFrame(int64_t shownUntil)
    {
        FrameHandle frame = std::move(m_pending);
        const int64_t time = frame->best_effort_timestamp;
        if (m_videoDone || atOrAfterEnd(time, m_videoBase)) {
            m_videoDone = true;
            return std::nullopt;
        }
        if (!(av_compare_ts(shownUntil, m_videoBase, m_spec.start600, editorTimeBase) > 0))
            return std::nullopt;
        const int64_t start = outputTime(time);
        int64_t end = outputTime(shownUntil);
        if (m_spec.end600)
            end = std::min(end, av_rescale_q(*m_spec.end600 - m_spec.start600, editorTimeBase, m_outBase));
        return encodeFrame(std::move(frame), start, std::max<int64_t>(end - start, 1));
    }

    std::optional<QString> encodeFrame(FrameHandle frame, int64_t time, int64_t duration)
    {
        if (frame->format != AV_PIX_FMT_YUV420P || m_spec.compose) {
            if (frame->format != AV_PIX_FMT_YUV420P && !(frame = toYuv420(frame.get())))
                return QStringLiteral("A frame of the movie could not be converted.");
            if (av_frame_make_writable(frame.get()) < 0)
                return QStringLiteral("Out of memory while composing a frame.");
        }
        if (m_spec.compose) {
            YuvPicture picture{frame->width, frame->height, {frame->data[0], frame->data[1], frame->data[2]},
                               {frame->linesize[0], frame->linesize[1], frame->linesize[2]}};
            m_spec.compose(picture);
        }
        // The even size is the picture's top-left part.
        frame->width = m_spec.width;
        frame->height = m_spec.height;
        frame->pts = time;
        frame->pict_type = AV_PICTURE_TYPE_NONE;
        m_durations[time] = duration;
        QString error;
        return encodeInto(m_videoEncoder.get(), frame.get(), videoSink(), QStringLiteral("H.264"), &error)
                   ? std::nullopt
                   : std::optional(error);
    }

    FrameHandle toYuv420(const AVFrame *frame)
    {
        if (!m_converter)
            m_converter.reset(sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), frame->width,
                                             frame->height, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr));
        FrameHandle converted(av_frame_alloc());
        converted->format = AV_PIX_FMT_YUV420P;
        converted->width = frame->width;
        converted->height = frame->height;
        if (!m_converter || av_frame_get_buffer(converted.get(), 0) < 0)
            return nullptr;
        sws_scale(m_converter.get(), frame->data, frame->linesize, 0, frame->height, converted->data, converted->linesize);
        av_frame_copy_props(converted.get(), frame);
        return converted;
    }

    PacketSink videoSink()
    {
        return [this](AVPacket *packet, QString *error) {
            const auto known = m_durations.find(packet->pts);
            if (known != m_durations.end()) {
                packet->duration = known->second;
                m_durations.erase(known);
            }
            return m_file->write(m_videoTrack, packet, m_videoEncoder.get(), error);
        };
    }

    std::optional<QString> flushVideo()
    {
        m_videoDone = true;
        QString error;
        return encodeInto(m_videoEncoder.get(), nullptr, videoSink(), QStringLiteral("H.264"), &error)
                   ? std::nullopt
                   : std::optional(error);
    }

    std::optional<QString> decodeSound(MixTrack &track, const AVPacket *packet)
    {
        if (avcodec_send_packet(track.decoder.get(), packet) < 0 && packet)
            return std::nullopt;
        FrameHandle frame(av_frame_alloc());
        const AVRational base = m_input->streams[track.stream]->time_base;
        while (avcodec_receive_frame(track.decoder.get(), frame.get()) >= 0) {
            if (!track.position && frame->best_effort_timestamp != AV_NOPTS_VALUE)
                track.position = av_rescale_q(frame->best_effort_timestamp, base, {1, m_sampleRate}) -
                                 av_rescale_q(m_spec.start600, editorTimeBase, {1, m_sampleRate});
            if (!resampleInto(track, frame.get()))
                return QStringLiteral("A sound track of the movie could not be resampled.");
            av_frame_unref(frame.get());
        }
        if (m_totalSamples && track.position && *track.position >= *m_totalSamples)
            track.finished = true;
        return emitMix(false);
    }

    bool resampleInto(MixTrack &track, const AVFrame *frame)
    {
        const int room = swr_get_out_samples(track.resampler.get(), frame->nb_samples);
        std::vector<float> left(size_t(std::max(room, 0))), right(left.size());
        uint8_t *planes[2] = {reinterpret_cast<uint8_t *>(left.data()), reinterpret_cast<uint8_t *>(right.data())};
        const int made = swr_convert(track.resampler.get(), planes, room,
                                     const_cast<const uint8_t **>(frame->extended_data), frame->nb_samples);
        if (made < 0)
            return false;
        const int64_t first = track.position.value_or(0);
        for (int i = 0; i < made; ++i) {
            const int64_t sample = first + i;
            if (sample < m_mixBase || (m_totalSamples && sample >= *m_totalSamples))
                continue;
            const auto at = size_t(sample - m_mixBase);
            if (at >= m_mixLeft.size()) {
                m_mixLeft.resize(at + 1, 0.0f);
                m_mixRight.resize(at + 1, 0.0f);
            }
            m_mixLeft[at] += left[size_t(i)];
            m_mixRight[at] += right[size_t(i)];
        }
        track.position = first + made;
        return true;
    }

    // Encodes the mixed samples every track has reached; at the end, everything up to the span's end.
    std::optional<QString> emitMix(bool last)
    {
        if (!m_audioEncoder)
            return std::nullopt;
        int64_t ready = last ? m_mixBase + int64_t(m_mixLeft.size()) : INT64_MAX;
        for (const MixTrack &track : m_mixTracks)
            if (!last && !track.finished)
                ready = std::min(ready, track.position.value_or(m_mixBase));
        if (last && m_totalSamples)
            ready = *m_totalSamples;
        if (m_totalSamples)
            ready = std::min(ready, *m_totalSamples);
        if (ready == INT64_MAX)
            ready = m_mixBase + int64_t(m_mixLeft.size());
        while (ready - m_mixBase >= (last ? 1 : aacFrame)) {
            const int count = int(std::min<int64_t>(aacFrame, ready - m_mixBase));
            if (auto failure = encodeSound(count))
                return failure;
        }
        return std::nullopt;
    }

    std::optional<QString> encodeSound(int count)
    {
        FrameHandle frame(av_frame_alloc());
        frame->nb_samples = count;
        frame->format = AV_SAMPLE_FMT_FLTP;
        frame->sample_rate = m_sampleRate;
        av_channel_layout_copy(&frame->ch_layout, &m_audioEncoder->ch_layout);
        if (av_frame_get_buffer(frame.get(), 0) < 0)
            return QStringLiteral("Out of memory while mixing the sound.");
        m_mixLeft.resize(std::max(m_mixLeft.size(), size_t(count)), 0.0f);
        m_mixRight.resize(m_mixLeft.size(), 0.0f);
        std::copy_n(m_mixLeft.begin(), count, reinterpret_cast<float *>(frame->data[0]));
        std::copy_n(m_mixRight.begin(), count, reinterpret_cast<float *>(frame->data[1]));
        m_mixLeft.erase(m_mixLeft.begin(), m_mixLeft.begin() + count);
        m_mixRight.erase(m_mixRight.begin(), m_mixRight.begin() + count);
        frame->pts = m_mixBase;
        m_mixBase += count;
        QString error;
        const PacketSink sink = [this](AVPacket *packet, QString *failure) {
            return m_file->write(m_audioTrack, packet, m_audioEncoder.get(), failure);
        };
        return encodeInto(m_audioEncoder.get(), frame.get(), sink, QStringLiteral("AAC"), &error) ? std::nullopt
                                                                                                 : std::optional(error);
    }

    std::optional<QString> settle()
    {
        QString error;
        if (m_audioEncoder) {
            if (auto failure = emitMix(true))
                return failure;
            const PacketSink sink = [this](AVPacket *packet, QString *failure) {
                return m_file->write(m_audioTrack, packet, m_audioEncoder.get(), failure);
            };
            if (!encodeInto(m_audioEncoder.get(), nullptr, sink, QStringLiteral("AAC"), &error))
                return error;
        }
        return m_file->writeTrailer(&error) ? std::nullopt : std::optional(error);
    }

    const MovieExportSpec &m_spec;
    InputHandle m_input;
    std::unique_ptr<FFmpegMovieFile> m_file;
    int m_videoStream = -1;
    AVRational m_videoBase{1, 1};
    AVRational m_outBase{1, 1};
    CodecHandle m_videoDecoder;
    CodecHandle m_videoEncoder;
    ScalerHandle m_converter;
    int m_videoTrack = -1;
    FrameHandle m_pending;
    int64_t m_lastInterval = 1;
    bool m_videoDone = false;
    std::map<int64_t, int64_t> m_durations;

    int m_audioSources = 0;
    std::map<int, int> m_passThrough; // source stream → output track
    std::set<int> m_passThroughDone;
    std::vector<MixTrack> m_mixTracks;
    CodecHandle m_audioEncoder;
    int m_audioTrack = -1;
    int m_sampleRate = 44'100;
    std::optional<int64_t> m_totalSamples;
    int64_t m_mixBase = 0;
    std::vector<float> m_mixLeft, m_mixRight;
};

} // namespace

MovieExportResult FFmpegMovieExport::run(const MovieExportSpec &spec)
{
    return SpanExport(spec).run();
}

} // namespace tavrix::platform
