#include "Platform/Media/FFmpegMovieExport.h"

#include "Platform/Media/FFmpegError.h"
#include "Platform/Media/FFmpegHandles.h"
#include "Platform/Media/FFmpegMovieFile.h"
#include "Platform/Media/FFmpegPackets.h"
#include "Platform/Runtime/SerialQueue.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <climits>
#include <functional>
#include <map>
#include <mutex>
#include <numeric>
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

QString unreadableSource(const QString &path, int code)
{
    return QStringLiteral("Could not read the movie %1: %2").arg(path, ffmpegErrorText(code));
}

// One track pair: the source's stream(s) it reads, through a format context of its own, and
// the track it writes. `run` pumps from the span's start to its end or the source's.
class TrackPump {
public:
    TrackPump(const MovieExportSpec &spec, FFmpegMovieFile &file) : m_spec(spec), m_file(file) {}
    virtual ~TrackPump() = default;

    // Opens the source with only the streams `keep` accepts demuxed; none, or why not.
    std::optional<QString> openSource(const std::function<bool(const AVStream *)> &keep)
    {
        int opened = 0;
        m_input = openInput(QFile::encodeName(m_spec.sourcePath), &opened);
        if (!m_input)
            return unreadableSource(m_spec.sourcePath, opened);
        for (unsigned i = 0; i < m_input->nb_streams; ++i)
            m_input->streams[i]->discard = keep(m_input->streams[i]) ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
        return std::nullopt;
    }

    // Once the file's header is written: to the keyframe before the span.
    void seekToStart()
    {
        if (m_spec.start600 > 0)
            av_seek_frame(m_input.get(), -1, av_rescale_q(m_spec.start600, editorTimeBase, AV_TIME_BASE_Q), AVSEEK_FLAG_BACKWARD);
    }

    // Until the span is written or `stopping` is set; the failure's reason, or none.
    std::optional<QString> run(const std::atomic<bool> &stopping)
    {
        const PacketHandle packet(av_packet_alloc());
        while (!spanDone()) {
            if (stopping)
                return std::nullopt;
            const int read = av_read_frame(m_input.get(), packet.get());
            if (read == AVERROR_EOF && endsEarly())
                return QStringLiteral("Could not read the movie %1: the file ends before its last sample.").arg(m_spec.sourcePath);
            if (read == AVERROR_EOF)
                break;
            // A damaged or cut file must not pass for a complete export.
            if (read < 0)
                return unreadableSource(m_spec.sourcePath, read);
            std::optional<QString> failure = take(packet.get());
            av_packet_unref(packet.get());
            if (failure)
                return failure;
        }
        return drain();
    }

protected:
    // The demuxer meets the end of a cut file as a plain end: the index says where samples lie.
    bool endsEarly() const
    {
        const int64_t size = avio_size(m_input->pb);
        for (unsigned i = 0; i < m_input->nb_streams && size > 0; ++i) {
            AVStream *stream = m_input->streams[i];
            const int entries = avformat_index_get_entries_count(stream);
            if (stream->discard == AVDISCARD_ALL || entries == 0)
                continue;
            const AVIndexEntry *last = avformat_index_get_entry(stream, entries - 1);
            if (last && last->pos + last->size > size)
                return true;
        }
        return false;
    }

    virtual bool spanDone() const = 0;
    virtual std::optional<QString> take(AVPacket *packet) = 0;
    // At the end of the span or the source: what the decoders and the encoder still hold.
    virtual std::optional<QString> drain() = 0;

    bool beforeStart(int64_t time, AVRational base) const
    {
        return av_compare_ts(time, base, m_spec.start600, editorTimeBase) < 0;
    }
    bool atOrAfterEnd(int64_t time, AVRational base) const
    {
        return m_spec.end600 && av_compare_ts(time, base, *m_spec.end600, editorTimeBase) >= 0;
    }

    const MovieExportSpec &m_spec;
    FFmpegMovieFile &m_file;
    InputHandle m_input;
};

// The picture: decoded, trimmed frame-exact, composed and encoded as H.264.
class VideoPump final : public TrackPump {
public:
    using TrackPump::TrackPump;

    std::optional<QString> open()
    {
        if (auto failure = openSource([](const AVStream *stream) { return stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO; }))
            return failure;
        m_stream = av_find_best_stream(m_input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (m_stream < 0)
            return QStringLiteral("The movie has no picture.");
        for (unsigned i = 0; i < m_input->nb_streams; ++i)
            m_input->streams[i]->discard = int(i) == m_stream ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
        const AVStream *video = m_input->streams[m_stream];
        m_decoder = openDecoder(video);
        if (!m_decoder)
            return QStringLiteral("The movie's picture cannot be decoded.");
        m_base = video->time_base;
        m_outBase = exactTimeBase(m_base);
        return openEncoder(video);
    }

private:
    std::optional<QString> openEncoder(const AVStream *video)
    {
        const AVCodec *codec = avcodec_find_encoder_by_name("libx264");
        if (!codec)
            return QStringLiteral("This FFmpeg build has no H.264 encoder (libx264); install an FFmpeg with libx264.");
        m_encoder.reset(avcodec_alloc_context3(codec));
        AVCodecContext *encoder = m_encoder.get();
        encoder->width = m_spec.width;
        encoder->height = m_spec.height;
        encoder->pix_fmt = AV_PIX_FMT_YUV420P;
        encoder->time_base = m_outBase;
        encoder->framerate = video->avg_frame_rate;
        encoder->bit_rate = m_spec.videoBitRate;
        // Frames stored in the order shown: the sample table then ends exactly where the last kept
        // frame does. With B-frames its last entry belongs to another frame, and a reader that
        // sums the table finds the track short of the span by an uneven take's frame or more.
        encoder->max_b_frames = 0;
        encoder->thread_count = 0;
        encoder->colorspace = m_decoder->colorspace;
        encoder->color_primaries = m_decoder->color_primaries;
        encoder->color_trc = m_decoder->color_trc;
        encoder->color_range = m_decoder->color_range;
        if (m_file.wantsGlobalHeader())
            encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        av_opt_set(encoder->priv_data, "preset", MovieExportSpec::preset, 0);
        const int opened = avcodec_open2(encoder, codec, nullptr);
        if (opened < 0)
            return QStringLiteral("Could not open the H.264 encoder for %1x%2: %3")
                .arg(m_spec.width).arg(m_spec.height).arg(ffmpegErrorText(opened));
        m_track = m_file.addTrack(encoder);
        if (m_track < 0)
            return QStringLiteral("The movie container cannot hold this track.");
        size_t size = 0;
        const uint8_t *matrix = av_stream_get_side_data(video, AV_PKT_DATA_DISPLAYMATRIX, &size);
        if (!m_spec.compose && matrix && !m_file.setDisplayMatrix(m_track, matrix, size))
            return QStringLiteral("Could not keep the picture's rotation.");
        return std::nullopt;
    }

    bool spanDone() const override { return m_done; }
    std::optional<QString> take(AVPacket *packet) override
    {
        return m_done || packet->stream_index != m_stream ? std::nullopt : decode(packet);
    }
    std::optional<QString> drain() override { return decode(nullptr); }

    std::optional<QString> decode(const AVPacket *packet)
    {
        if (avcodec_send_packet(m_decoder.get(), packet) < 0 && packet)
            return std::nullopt; // a damaged packet: its frame is skipped
        FrameHandle frame(av_frame_alloc());
        while (avcodec_receive_frame(m_decoder.get(), frame.get()) >= 0) {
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
            return flush();
        }
        return std::nullopt;
    }

    int64_t outputTime(int64_t time) const
    {
        if (beforeStart(time, m_base))
            return 0;
        return av_rescale_q(time, m_base, m_outBase) - av_rescale_q(m_spec.start600, editorTimeBase, m_outBase);
    }

    // The pending frame, now that the next one (or the file's end) says where it stops showing.
    std::optional<QString> settleFrame(int64_t shownUntil)
    {
        FrameHandle frame = std::move(m_pending);
        const int64_t time = frame->best_effort_timestamp;
        if (m_done || atOrAfterEnd(time, m_base)) {
            m_done = true;
            return std::nullopt;
        }
        if (!(av_compare_ts(shownUntil, m_base, m_spec.start600, editorTimeBase) > 0))
            return std::nullopt;
        const int64_t start = outputTime(time);
        int64_t end = outputTime(shownUntil);
        if (m_spec.end600)
            end = std::min(end, av_rescale_q(*m_spec.end600 - m_spec.start600, editorTimeBase, m_outBase));
        return encode(std::move(frame), start, std::max<int64_t>(end - start, 1));
    }

    std::optional<QString> encode(FrameHandle frame, int64_t time, int64_t duration)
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
        return encodeInto(m_encoder.get(), frame.get(), sink(), QStringLiteral("H.264"), &error) ? std::nullopt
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

    PacketSink sink()
    {
        return [this](AVPacket *packet, QString *error) {
            const auto known = m_durations.find(packet->pts);
            if (known != m_durations.end()) {
                packet->duration = known->second;
                m_durations.erase(known);
            }
            return m_file.write(m_track, packet, m_encoder.get(), error);
        };
    }

    std::optional<QString> flush()
    {
        m_done = true;
        QString error;
        return encodeInto(m_encoder.get(), nullptr, sink(), QStringLiteral("H.264"), &error) ? std::nullopt
                                                                                          : std::optional(error);
    }

    int m_stream = -1;
    AVRational m_base{1, 1};
    AVRational m_outBase{1, 1};
    CodecHandle m_decoder;
    CodecHandle m_encoder;
    ScalerHandle m_converter;
    int m_track = -1;
    FrameHandle m_pending;
    int64_t m_lastInterval = 1;
    bool m_done = false;
    std::map<int64_t, int64_t> m_durations;
};

// One sound track copied as stored: the packets starting inside the span, moved back by its start.
class PassThroughPump final : public TrackPump {
public:
    PassThroughPump(const MovieExportSpec &spec, FFmpegMovieFile &file, int stream)
        : TrackPump(spec, file), m_stream(stream)
    {
    }

    std::optional<QString> open()
    {
        if (auto failure = openSource([this](const AVStream *stream) { return stream->index == m_stream; }))
            return failure;
        const AVStream *stream = m_input->streams[m_stream];
        m_track = m_file.addCopiedTrack(stream->codecpar, stream->time_base);
        if (m_track < 0)
            return QStringLiteral("The movie container cannot hold this sound track.");
        return std::nullopt;
    }

private:
    bool spanDone() const override { return m_done; }
    std::optional<QString> drain() override { return std::nullopt; }

    std::optional<QString> take(AVPacket *packet) override
    {
        const AVRational base = m_input->streams[m_stream]->time_base;
        if (packet->stream_index != m_stream || packet->pts == AV_NOPTS_VALUE || beforeStart(packet->pts, base))
            return std::nullopt;
        if (atOrAfterEnd(packet->pts, base)) {
            m_done = true;
            return std::nullopt;
        }
        const int64_t shift = av_rescale_q(m_spec.start600, editorTimeBase, base);
        packet->pts -= shift;
        if (packet->dts != AV_NOPTS_VALUE)
            packet->dts -= shift;
        packet->pos = -1;
        QString error;
        return m_file.write(m_track, packet, base, &error) ? std::nullopt : std::optional(error);
    }

    const int m_stream;
    int m_track = -1;
    bool m_done = false;
};

struct MixTrack {
    int stream = -1;
    CodecHandle decoder;
    ResamplerHandle resampler;
    std::optional<int64_t> position; // samples after the span's start
    bool finished = false;
};

// Every sound track decoded, resampled to stereo at the first track's rate, summed by time and
// encoded as one AAC track.
class MixPump final : public TrackPump {
public:
    using TrackPump::TrackPump;

    std::optional<QString> open(const std::vector<int> &streams)
    {
        if (auto failure = openSource([](const AVStream *stream) { return stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO; }))
            return failure;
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
            m_tracks.push_back(std::move(track));
        }
        return openEncoder();
    }

private:
    std::optional<QString> openEncoder()
    {
        const AVCodec *codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
        if (!codec)
            return QStringLiteral("This FFmpeg build has no AAC encoder; install an FFmpeg with its aac encoder.");
        m_encoder.reset(avcodec_alloc_context3(codec));
        AVCodecContext *encoder = m_encoder.get();
        encoder->sample_fmt = AV_SAMPLE_FMT_FLTP;
        encoder->sample_rate = m_sampleRate;
        encoder->bit_rate = MovieExportSpec::audioBitRate;
        encoder->time_base = {1, m_sampleRate};
        av_channel_layout_default(&encoder->ch_layout, 2);
        if (m_file.wantsGlobalHeader())
            encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        const int opened = avcodec_open2(encoder, codec, nullptr);
        if (opened < 0)
            return QStringLiteral("Could not open the AAC encoder: %1").arg(ffmpegErrorText(opened));
        m_track = m_file.addTrack(encoder);
        if (m_track < 0)
            return QStringLiteral("The movie container cannot hold this sound track.");
        if (m_spec.end600)
            m_totalSamples = av_rescale_q(*m_spec.end600 - m_spec.start600, editorTimeBase, {1, m_sampleRate});
        return std::nullopt;
    }

    bool spanDone() const override
    {
        return std::all_of(m_tracks.begin(), m_tracks.end(), [](const MixTrack &track) { return track.finished; });
    }

    std::optional<QString> take(AVPacket *packet) override
    {
        for (MixTrack &track : m_tracks)
            if (track.stream == packet->stream_index && !track.finished)
                return decode(track, packet);
        return std::nullopt;
    }

    std::optional<QString> drain() override
    {
        for (MixTrack &track : m_tracks) {
            if (auto failure = decode(track, nullptr))
                return failure;
            track.finished = true;
        }
        if (auto failure = encodeMixed(true))
            return failure;
        QString error;
        return encodeInto(m_encoder.get(), nullptr, sink(), QStringLiteral("AAC"), &error) ? std::nullopt
                                                                                         : std::optional(error);
    }

    std::optional<QString> decode(MixTrack &track, const AVPacket *packet)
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
        return encodeMixed(false);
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
            if (sample < m_base || (m_totalSamples && sample >= *m_totalSamples))
                continue;
            const auto at = size_t(sample - m_base);
            if (at >= m_left.size()) {
                m_left.resize(at + 1, 0.0f);
                m_right.resize(at + 1, 0.0f);
            }
            m_left[at] += left[size_t(i)];
            m_right[at] += right[size_t(i)];
        }
        track.position = first + made;
        return true;
    }

    // Encodes the mixed samples every track has reached; at the end, everything up to the span's end.
    std::optional<QString> encodeMixed(bool last)
    {
        int64_t ready = last ? m_base + int64_t(m_left.size()) : INT64_MAX;
        for (const MixTrack &track : m_tracks)
            if (!last && !track.finished)
                ready = std::min(ready, track.position.value_or(m_base));
        if (last && m_totalSamples)
            ready = *m_totalSamples;
        if (m_totalSamples)
            ready = std::min(ready, *m_totalSamples);
        if (ready == INT64_MAX)
            ready = m_base + int64_t(m_left.size());
        while (ready - m_base >= (last ? 1 : aacFrame)) {
            const int count = int(std::min<int64_t>(aacFrame, ready - m_base));
            if (auto failure = encode(count))
                return failure;
        }
        return std::nullopt;
    }

    std::optional<QString> encode(int count)
    {
        FrameHandle frame(av_frame_alloc());
        frame->nb_samples = count;
        frame->format = AV_SAMPLE_FMT_FLTP;
        frame->sample_rate = m_sampleRate;
        av_channel_layout_copy(&frame->ch_layout, &m_encoder->ch_layout);
        if (av_frame_get_buffer(frame.get(), 0) < 0)
            return QStringLiteral("Out of memory while mixing the sound.");
        m_left.resize(std::max(m_left.size(), size_t(count)), 0.0f);
        m_right.resize(m_left.size(), 0.0f);
        std::copy_n(m_left.begin(), count, reinterpret_cast<float *>(frame->data[0]));
        std::copy_n(m_right.begin(), count, reinterpret_cast<float *>(frame->data[1]));
        m_left.erase(m_left.begin(), m_left.begin() + count);
        m_right.erase(m_right.begin(), m_right.begin() + count);
        frame->pts = m_base;
        m_base += count;
        QString error;
        return encodeInto(m_encoder.get(), frame.get(), sink(), QStringLiteral("AAC"), &error) ? std::nullopt
                                                                                             : std::optional(error);
    }

    PacketSink sink()
    {
        return [this](AVPacket *packet, QString *failure) { return m_file.write(m_track, packet, m_encoder.get(), failure); };
    }

    std::vector<MixTrack> m_tracks;
    CodecHandle m_encoder;
    int m_track = -1;
    int m_sampleRate = 44'100;
    std::optional<int64_t> m_totalSamples;
    int64_t m_base = 0; // the first sample not yet encoded
    std::vector<float> m_left, m_right;
};

QString exportQueueName(std::size_t pump)
{
    return QStringLiteral("me.melnor.tavrix.export.%1").arg(pump);
}

} // namespace

class FFmpegMovieExport::Run {
public:
    explicit Run(MovieExportSpec spec) : m_spec(std::move(spec)) {}

    ~Run()
    {
        m_stopping = true;
        // Once the build has run on the first queue, no job adds a queue.
        if (m_firstQueue)
            m_firstQueue->drain();
        m_otherQueues.clear();
        m_firstQueue.reset();
    }

    void start(Completion completion)
    {
        m_completion = std::move(completion);
        m_firstQueue = std::make_unique<SerialQueue>(exportQueueName(0));
        m_firstQueue->async([this] { buildAndPump(); });
    }

private:
    void buildAndPump()
    {
        if (std::optional<QString> failure = build()) {
            if (m_file)
                m_file->abandon();
            complete(failure);
            return;
        }
        m_remaining = int(m_pumps.size());
        for (std::size_t i = 1; i < m_pumps.size(); ++i)
            m_otherQueues.push_back(std::make_unique<SerialQueue>(exportQueueName(i)));
        for (std::size_t i = 0; i < m_pumps.size(); ++i)
            (i == 0 ? *m_firstQueue : *m_otherQueues[i - 1]).async([this, i] { pumpFinished(m_pumps[i]->run(m_stopping)); });
    }

    std::optional<QString> build()
    {
        QString error;
        m_file = FFmpegMovieFile::create(m_spec.outputPath,
                                         m_spec.fileType == MediaFileType::mov ? FFmpegMovieFile::Container::mov
                                                                               : FFmpegMovieFile::Container::mp4,
                                         &error);
        if (!m_file)
            return error;
        m_file->setFastStart();
        auto video = std::make_unique<VideoPump>(m_spec, *m_file);
        if (auto failure = video->open())
            return failure;
        m_pumps.push_back(std::move(video));
        if (auto failure = buildSound())
            return failure;
        if (!m_file->writeHeader(&error))
            return error;
        for (const auto &pump : m_pumps)
            pump->seekToStart();
        return std::nullopt;
    }

    std::optional<QString> buildSound()
    {
        int opened = 0;
        const InputHandle probe = openInput(QFile::encodeName(m_spec.sourcePath), &opened);
        if (!probe)
            return unreadableSource(m_spec.sourcePath, opened);
        std::vector<int> streams;
        for (unsigned i = 0; i < probe->nb_streams; ++i)
            if (probe->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
                streams.push_back(int(i));
        m_result.audioSources = int(streams.size());
        if (streams.empty())
            return std::nullopt;
        if (!m_spec.passThroughAudio) {
            auto mix = std::make_unique<MixPump>(m_spec, *m_file);
            if (auto failure = mix->open(streams))
                return failure;
            m_pumps.push_back(std::move(mix));
            m_result.audioTracksWritten = 1;
            return std::nullopt;
        }
        for (int stream : streams) {
            auto copy = std::make_unique<PassThroughPump>(m_spec, *m_file, stream);
            if (auto failure = copy->open())
                return failure;
            m_pumps.push_back(std::move(copy));
        }
        m_result.audioTracksWritten = int(streams.size());
        return std::nullopt;
    }

    // On the pump's queue. The first failure stops the others; the last pump settles the file.
    void pumpFinished(std::optional<QString> failure)
    {
        if (failure) {
            std::lock_guard lock(m_mutex);
            if (!m_failure)
                m_failure = std::move(failure);
            m_stopping = true;
        }
        if (--m_remaining > 0)
            return;
        std::optional<QString> settled;
        {
            std::lock_guard lock(m_mutex);
            settled = m_failure;
        }
        QString error;
        if (!settled && !m_file->writeTrailer(&error))
            settled = error;
        if (settled)
            m_file->abandon();
        complete(settled);
    }

    void complete(std::optional<QString> failure)
    {
        MovieExportResult result = m_result;
        result.failure = std::move(failure);
        m_completion(std::move(result));
    }

    const MovieExportSpec m_spec;
    Completion m_completion;
    std::unique_ptr<FFmpegMovieFile> m_file;
    std::vector<std::unique_ptr<TrackPump>> m_pumps;
    MovieExportResult m_result;
    std::atomic<bool> m_stopping = false;
    std::atomic<int> m_remaining = 0;
    std::mutex m_mutex;
    std::optional<QString> m_failure;
    // Last: the queues' threads end before what their jobs use goes. The first builds the
    // file and pumps the picture; the others, made by the build, pump the sound.
    std::unique_ptr<SerialQueue> m_firstQueue;
    std::vector<std::unique_ptr<SerialQueue>> m_otherQueues;
};

FFmpegMovieExport::FFmpegMovieExport(MovieExportSpec spec) : m_run(std::make_unique<Run>(std::move(spec))) {}

FFmpegMovieExport::~FFmpegMovieExport() = default;

void FFmpegMovieExport::start(Completion completion)
{
    m_run->start(std::move(completion));
}

} // namespace tavrix::platform
