#include "Platform/Media/FFmpegMovieReader.h"

#include "Platform/Media/FFmpegError.h"
#include "Platform/Media/FFmpegHandles.h"
#include "Platform/Media/FFmpegStill.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <deque>
#include <mutex>
#include <numeric>

namespace tavrix::platform {

namespace {

constexpr AVRational editorTimeBase{1, 600};
constexpr AVRational nanosecondBase{1, 1'000'000'000};
constexpr int mixChunk = 1024;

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

MediaTime mediaTime(int64_t ticks, AVRational base)
{
    return MediaTime::fromNanoseconds(av_rescale_q(ticks, base, nanosecondBase));
}

QString unreadableMovie(const QString &path, int code)
{
    return QStringLiteral("Could not read the movie %1: %2").arg(path, ffmpegErrorText(code));
}

// `picture` turned clockwise by `quarters` quarter turns, plane by plane.
FrameHandle turnedPicture(const AVFrame *picture, int quarters)
{
    const bool across = quarters % 2 != 0;
    FrameHandle out(av_frame_alloc());
    out->format = AV_PIX_FMT_YUV420P;
    out->width = across ? picture->height : picture->width;
    out->height = across ? picture->width : picture->height;
    if (av_frame_get_buffer(out.get(), 0) < 0)
        return nullptr;
    av_frame_copy_props(out.get(), picture);
    for (int plane = 0; plane < 3; ++plane) {
        const int width = plane ? (picture->width + 1) / 2 : picture->width;
        const int height = plane ? (picture->height + 1) / 2 : picture->height;
        const uint8_t *from = picture->data[plane];
        const int fromStride = picture->linesize[plane];
        uint8_t *to = out->data[plane];
        const int toStride = out->linesize[plane];
        const int outWidth = across ? height : width;
        const int outHeight = across ? width : height;
        for (int y = 0; y < outHeight; ++y) {
            for (int x = 0; x < outWidth; ++x) {
                int column = x, row = y;
                if (quarters == 1) {
                    column = y;
                    row = height - 1 - x;
                } else if (quarters == 2) {
                    column = width - 1 - x;
                    row = height - 1 - y;
                } else if (quarters == 3) {
                    column = width - 1 - y;
                    row = x;
                }
                to[y * toStride + x] = from[row * fromStride + column];
            }
        }
    }
    return out;
}

} // namespace

// What the reader and its outputs share: the span, the status and the first failure.
struct FFmpegMovieReader::Shared {
    QString path;
    MovieSpan span;
    std::atomic<MovieReaderStatus> status{MovieReaderStatus::unknown};
    std::atomic<int> running{0};
    mutable std::mutex errorMutex;
    std::optional<MediaError> error;

    bool isReading() const { return status == MovieReaderStatus::reading; }

    // Under the lock, so whoever sees the status failed finds the error.
    void fail(const QString &message)
    {
        std::lock_guard lock(errorMutex);
        MovieReaderStatus reading = MovieReaderStatus::reading;
        if (status.compare_exchange_strong(reading, MovieReaderStatus::failed))
            error = MediaError{message};
    }

    void outputEnded()
    {
        if (--running == 0) {
            MovieReaderStatus reading = MovieReaderStatus::reading;
            status.compare_exchange_strong(reading, MovieReaderStatus::completed);
        }
    }

    bool beforeStart(int64_t time, AVRational base) const
    {
        return av_compare_ts(time, base, span.start600, editorTimeBase) < 0;
    }
    bool atOrAfterEnd(int64_t time, AVRational base) const
    {
        return span.end600 && av_compare_ts(time, base, *span.end600, editorTimeBase) >= 0;
    }
};

// One stream of samples, read through a format context of its own from the keyframe before the
// span to the span's end or the file's. Samples are made a packet at a time, as `copyNext` asks.
class FFmpegMovieReader::Output : public MovieReaderOutput {
public:
    explicit Output(std::shared_ptr<Shared> shared) : m_shared(std::move(shared)) {}

    // Opens the file with only the streams `keep` accepts demuxed; none, or why not.
    std::optional<QString> openSource(const std::function<bool(const AVStream *)> &keep)
    {
        int opened = 0;
        m_input = openInput(QFile::encodeName(m_shared->path), &opened);
        if (!m_input)
            return unreadableMovie(m_shared->path, opened);
        for (unsigned i = 0; i < m_input->nb_streams; ++i)
            m_input->streams[i]->discard = keep(m_input->streams[i]) ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
        return std::nullopt;
    }

    void seekToStart()
    {
        if (m_shared->span.start600 > 0)
            av_seek_frame(m_input.get(), -1, av_rescale_q(m_shared->span.start600, editorTimeBase, AV_TIME_BASE_Q),
                          AVSEEK_FLAG_BACKWARD);
    }

    SampleBufferRef copyNext() final
    {
        while (m_ready.empty()) {
            if (!m_shared->isReading())
                return nullptr;
            if (m_ended) {
                if (!std::exchange(m_endTold, true))
                    m_shared->outputEnded();
                return nullptr;
            }
            if (std::optional<QString> failure = step()) {
                m_shared->fail(*failure);
                return nullptr;
            }
        }
        if (!m_shared->isReading())
            return nullptr;
        SampleBufferRef next = std::move(m_ready.front());
        m_ready.pop_front();
        return next;
    }

protected:
    virtual bool spanDone() const = 0;
    virtual std::optional<QString> take(AVPacket *packet) = 0;
    // At the end of the span or the file: what the decoders still hold.
    virtual std::optional<QString> drain() = 0;

    void ready(SampleBufferRef sample) { m_ready.push_back(std::move(sample)); }

    const std::shared_ptr<Shared> m_shared;
    InputHandle m_input;

private:
    // One packet read and taken; at the end, the drain.
    std::optional<QString> step()
    {
        if (!spanDone()) {
            const int read = av_read_frame(m_input.get(), m_packet.get());
            if (read == AVERROR_EOF && endsEarly())
                return QStringLiteral("Could not read the movie %1: the file ends before its last sample.").arg(m_shared->path);
            // A damaged or cut file must not pass for a complete one.
            if (read < 0 && read != AVERROR_EOF)
                return unreadableMovie(m_shared->path, read);
            if (read >= 0) {
                std::optional<QString> failure = take(m_packet.get());
                av_packet_unref(m_packet.get());
                return failure;
            }
        }
        m_ended = true;
        return drain();
    }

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

    const PacketHandle m_packet{av_packet_alloc()};
    std::deque<SampleBufferRef> m_ready;
    bool m_ended = false;
    bool m_endTold = false;
};

namespace {

using ReaderOutput = FFmpegMovieReader::Output;
using ReaderShared = FFmpegMovieReader::Shared;

// The first video track's pictures, decoded, trimmed frame-exact, upright and composed as asked.
class PictureOutput final : public ReaderOutput {
public:
    PictureOutput(std::shared_ptr<ReaderShared> shared, FFmpegMovieReader::PictureOptions options)
        : ReaderOutput(std::move(shared)), m_options(std::move(options))
    {
    }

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
        if (m_options.upright)
            m_quarters = int(((std::lround(uprightTurn(video) / 90) % 4) + 4) % 4);
        return std::nullopt;
    }

    int timescale() const { return m_outBase.den; }

private:
    bool spanDone() const override { return m_done; }
    // Packets of every stream come first, from what opening the file read ahead to probe it: a
    // sound packet must never reach the picture's decoder (it loses the key frame to it).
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
                if (auto failure = settle(time))
                    return failure;
            }
            m_pending.reset(av_frame_clone(frame.get()));
            m_lastInterval = m_pending ? std::max<int64_t>(m_pending->pkt_duration, m_lastInterval) : m_lastInterval;
            av_frame_unref(frame.get());
        }
        if (!packet && m_pending) {
            // A recorder holds a still picture for as long as the screen stays still: the last
            // frame shows for its own duration, not for the longest one before it.
            const int64_t shown = m_pending->pkt_duration > 0 ? m_pending->pkt_duration : m_lastInterval;
            const int64_t end = m_pending->best_effort_timestamp + std::max<int64_t>(shown, 1);
            return settle(end);
        }
        return std::nullopt;
    }

    int64_t outputTime(int64_t time) const
    {
        if (m_shared->beforeStart(time, m_base))
            return 0;
        return av_rescale_q(time, m_base, m_outBase) - av_rescale_q(m_shared->span.start600, editorTimeBase, m_outBase);
    }

    // The pending frame, now that the next one (or the file's end) says where it stops showing.
    std::optional<QString> settle(int64_t shownUntil)
    {
        FrameHandle frame = std::move(m_pending);
        const int64_t time = frame->best_effort_timestamp;
        if (m_done || m_shared->atOrAfterEnd(time, m_base)) {
            m_done = true;
            return std::nullopt;
        }
        if (!(av_compare_ts(shownUntil, m_base, m_shared->span.start600, editorTimeBase) > 0))
            return std::nullopt;
        const int64_t start = outputTime(time);
        int64_t end = outputTime(shownUntil);
        if (m_shared->span.end600)
            end = std::min(end, av_rescale_q(*m_shared->span.end600 - m_shared->span.start600, editorTimeBase, m_outBase));
        return hand(std::move(frame), start, std::max<int64_t>(end - start, 1));
    }

    std::optional<QString> hand(FrameHandle frame, int64_t time, int64_t duration)
    {
        if (frame->format != AV_PIX_FMT_YUV420P && !(frame = toYuv420(frame.get())))
            return QStringLiteral("A frame of the movie could not be converted.");
        if (m_quarters != 0 && !(frame = turnedPicture(frame.get(), m_quarters)))
            return QStringLiteral("Out of memory while turning a frame upright.");
        if (m_options.compose) {
            if (av_frame_make_writable(frame.get()) < 0)
                return QStringLiteral("Out of memory while composing a frame.");
            YuvPicture picture{frame->width, frame->height, {frame->data[0], frame->data[1], frame->data[2]},
                               {frame->linesize[0], frame->linesize[1], frame->linesize[2]}};
            m_options.compose(picture);
        }
        frame->pts = time;
        frame->pkt_duration = duration;
        frame->time_base = m_outBase;
        auto sample = std::make_shared<SampleBuffer>();
        sample->presentationTime = mediaTime(time, m_outBase);
        sample->duration = mediaTime(duration, m_outBase);
        sample->picture = std::shared_ptr<const AVFrame>(frame.release(), [](AVFrame *done) { av_frame_free(&done); });
        ready(std::move(sample));
        return std::nullopt;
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

    const FFmpegMovieReader::PictureOptions m_options;
    int m_stream = -1;
    CodecHandle m_decoder;
    ScalerHandle m_converter;
    AVRational m_base{1, 1};
    AVRational m_outBase{1, 90000};
    int m_quarters = 0;
    FrameHandle m_pending;
    int64_t m_lastInterval = 0;
    bool m_done = false;
};

// One sound track's packets as stored: those starting inside the span, shifted by its start.
class PacketOutput final : public ReaderOutput {
public:
    PacketOutput(std::shared_ptr<ReaderShared> shared, int stream) : ReaderOutput(std::move(shared)), m_stream(stream) {}

    std::optional<QString> open()
    {
        return openSource([this](const AVStream *stream) { return stream->index == m_stream; });
    }

    StreamFormat format() const
    {
        const AVStream *stream = m_input->streams[m_stream];
        std::shared_ptr<AVCodecParameters> parameters(avcodec_parameters_alloc(),
                                                      [](AVCodecParameters *done) { avcodec_parameters_free(&done); });
        if (!parameters || avcodec_parameters_copy(parameters.get(), stream->codecpar) < 0)
            return {};
        return {parameters, stream->time_base.num == 1 ? stream->time_base.den : 90000};
    }

private:
    bool spanDone() const override { return m_done; }
    std::optional<QString> drain() override { return std::nullopt; }

    std::optional<QString> take(AVPacket *packet) override
    {
        const AVRational base = m_input->streams[m_stream]->time_base;
        if (packet->stream_index != m_stream || packet->pts == AV_NOPTS_VALUE || m_shared->beforeStart(packet->pts, base))
            return std::nullopt;
        if (m_shared->atOrAfterEnd(packet->pts, base)) {
            m_done = true;
            return std::nullopt;
        }
        const int64_t shift = av_rescale_q(m_shared->span.start600, editorTimeBase, base);
        packet->pts -= shift;
        if (packet->dts != AV_NOPTS_VALUE)
            packet->dts -= shift;
        packet->pos = -1;
        packet->time_base = base;
        auto sample = std::make_shared<SampleBuffer>();
        sample->presentationTime = mediaTime(packet->pts, base);
        sample->duration = mediaTime(packet->duration, base);
        AVPacket *kept = av_packet_clone(packet);
        if (!kept)
            return QStringLiteral("Out of memory while reading a sound packet.");
        sample->packet = std::shared_ptr<const AVPacket>(kept, [](AVPacket *done) { av_packet_free(&done); });
        ready(std::move(sample));
        return std::nullopt;
    }

    const int m_stream;
    bool m_done = false;
};

struct MixTrack {
    int stream = -1;
    CodecHandle decoder;
    ResamplerHandle resampler;
    std::optional<int64_t> position; // samples after the span's start
    bool finished = false;
};

// Every sound track decoded, resampled to stereo at one rate and summed by time.
class MixOutput final : public ReaderOutput {
public:
    MixOutput(std::shared_ptr<ReaderShared> shared, int sampleRate) : ReaderOutput(std::move(shared)), m_sampleRate(sampleRate) {}

    std::optional<QString> open(const std::vector<int> &streams)
    {
        if (auto failure = openSource([](const AVStream *stream) { return stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO; }))
            return failure;
        for (int index : streams) {
            MixTrack track;
            track.stream = index;
            track.decoder = openDecoder(m_input->streams[index]);
            if (!track.decoder)
                return QStringLiteral("A sound track of the movie cannot be decoded.");
            SwrContext *resampler = nullptr;
            AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
            if (swr_alloc_set_opts2(&resampler, &stereo, AV_SAMPLE_FMT_FLT, m_sampleRate, &track.decoder->ch_layout,
                                    track.decoder->sample_fmt, track.decoder->sample_rate, 0, nullptr) < 0 ||
                swr_init(resampler) < 0) {
                swr_free(&resampler);
                return QStringLiteral("A sound track of the movie cannot be resampled.");
            }
            track.resampler.reset(resampler);
            m_tracks.push_back(std::move(track));
        }
        if (m_shared->span.end600)
            m_totalSamples = av_rescale_q(*m_shared->span.end600 - m_shared->span.start600, editorTimeBase, {1, m_sampleRate});
        return std::nullopt;
    }

private:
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
        handMixed(true);
        return std::nullopt;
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
                                 av_rescale_q(m_shared->span.start600, editorTimeBase, {1, m_sampleRate});
            if (!resampleInto(track, frame.get()))
                return QStringLiteral("A sound track of the movie could not be resampled.");
            av_frame_unref(frame.get());
        }
        if (m_totalSamples && track.position && *track.position >= *m_totalSamples)
            track.finished = true;
        handMixed(false);
        return std::nullopt;
    }

    bool resampleInto(MixTrack &track, const AVFrame *frame)
    {
        const int room = swr_get_out_samples(track.resampler.get(), frame->nb_samples);
        std::vector<float> stereo(size_t(std::max(room, 0)) * 2);
        uint8_t *out = reinterpret_cast<uint8_t *>(stereo.data());
        const int made = swr_convert(track.resampler.get(), &out, room, const_cast<const uint8_t **>(frame->extended_data),
                                     frame->nb_samples);
        if (made < 0)
            return false;
        const int64_t first = track.position.value_or(0);
        for (int i = 0; i < made; ++i) {
            const int64_t sample = first + i;
            if (sample < m_base || (m_totalSamples && sample >= *m_totalSamples))
                continue;
            const auto at = size_t(sample - m_base) * 2;
            if (at >= m_mixed.size())
                m_mixed.resize(at + 2, 0.0f);
            m_mixed[at] += stereo[size_t(i) * 2];
            m_mixed[at + 1] += stereo[size_t(i) * 2 + 1];
        }
        track.position = first + made;
        return true;
    }

    // Hands out the mixed samples every track has reached; at the end, everything up to the
    // span's end (silence where no track reached).
    void handMixed(bool last)
    {
        int64_t ready = last ? m_base + int64_t(m_mixed.size() / 2) : INT64_MAX;
        for (const MixTrack &track : m_tracks)
            if (!last && !track.finished)
                ready = std::min(ready, track.position.value_or(m_base));
        if (last && m_totalSamples)
            ready = *m_totalSamples;
        if (m_totalSamples)
            ready = std::min(ready, *m_totalSamples);
        if (ready == INT64_MAX)
            ready = m_base + int64_t(m_mixed.size() / 2);
        while (ready - m_base >= (last ? 1 : mixChunk))
            handChunk(int(std::min<int64_t>(mixChunk, ready - m_base)));
    }

    void handChunk(int count)
    {
        const size_t values = size_t(count) * 2;
        m_mixed.resize(std::max(m_mixed.size(), values), 0.0f);
        auto samples = std::make_shared<std::vector<float>>(m_mixed.begin(), m_mixed.begin() + std::ptrdiff_t(values));
        m_mixed.erase(m_mixed.begin(), m_mixed.begin() + std::ptrdiff_t(values));
        auto sample = std::make_shared<SampleBuffer>();
        sample->presentationTime = MediaTime::fromRational(m_base, m_sampleRate);
        sample->duration = MediaTime::fromRational(count, m_sampleRate);
        sample->audio = AudioData{SampleFormat::float32, 2, m_sampleRate,
                                  std::shared_ptr<const std::byte>(samples, reinterpret_cast<const std::byte *>(samples->data())),
                                  values * sizeof(float)};
        m_base += count;
        ready(std::move(sample));
    }

    const int m_sampleRate;
    std::vector<MixTrack> m_tracks;
    std::optional<int64_t> m_totalSamples;
    int64_t m_base = 0;          // the first sample not yet handed out
    std::vector<float> m_mixed;  // interleaved stereo from m_base
};

} // namespace

std::unique_ptr<FFmpegMovieReader> FFmpegMovieReader::open(const QString &path, MovieSpan span, MediaError *error)
{
    int opened = 0;
    const InputHandle probe = openInput(QFile::encodeName(path), &opened);
    if (!probe) {
        *error = MediaError{unreadableMovie(path, opened)};
        return nullptr;
    }
    std::vector<int> audio;
    for (unsigned i = 0; i < probe->nb_streams; ++i)
        if (probe->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
            audio.push_back(int(i));
    auto shared = std::make_shared<Shared>();
    shared->path = path;
    shared->span = span;
    return std::unique_ptr<FFmpegMovieReader>(new FFmpegMovieReader(std::move(shared), std::move(audio)));
}

FFmpegMovieReader::FFmpegMovieReader(std::shared_ptr<Shared> shared, std::vector<int> audioStreams)
    : m_shared(std::move(shared)), m_audioStreams(std::move(audioStreams))
{
}

FFmpegMovieReader::~FFmpegMovieReader() = default;

template <typename Made>
std::shared_ptr<Made> FFmpegMovieReader::added(std::shared_ptr<Made> output, const std::optional<QString> &failure,
                                               MediaError *error)
{
    if (failure) {
        *error = MediaError{*failure};
        return nullptr;
    }
    m_outputs.push_back(output);
    return output;
}

std::optional<FFmpegMovieReader::Pictures> FFmpegMovieReader::pictureOutput(PictureOptions options, MediaError *error)
{
    auto output = std::make_shared<PictureOutput>(m_shared, std::move(options));
    const std::optional<QString> failure = output->open();
    if (!added(output, failure, error))
        return std::nullopt;
    return Pictures{output, output->timescale()};
}

std::shared_ptr<MovieReaderOutput> FFmpegMovieReader::mixOutput(int sampleRate, MediaError *error)
{
    if (m_audioStreams.empty()) {
        *error = MediaError{QStringLiteral("The movie has no sound to mix.")};
        return nullptr;
    }
    auto output = std::make_shared<MixOutput>(m_shared, sampleRate);
    const std::optional<QString> failure = output->open(m_audioStreams);
    return added(output, failure, error);
}

std::optional<FFmpegMovieReader::Packets> FFmpegMovieReader::passThroughOutput(int track, MediaError *error)
{
    if (track < 0 || track >= audioTrackCount()) {
        *error = MediaError{QStringLiteral("The movie has no sound track %1.").arg(track + 1)};
        return std::nullopt;
    }
    auto output = std::make_shared<PacketOutput>(m_shared, m_audioStreams[size_t(track)]);
    const std::optional<QString> failure = output->open();
    if (!added(output, failure, error))
        return std::nullopt;
    return Packets{output, output->format()};
}

bool FFmpegMovieReader::startReading()
{
    if (m_shared->status != MovieReaderStatus::unknown) {
        m_shared->fail(QStringLiteral("The movie is already being read."));
        return false;
    }
    for (const auto &output : m_outputs)
        output->seekToStart();
    m_shared->running = int(m_outputs.size());
    m_shared->status = m_outputs.empty() ? MovieReaderStatus::completed : MovieReaderStatus::reading;
    return true;
}

void FFmpegMovieReader::cancelReading()
{
    for (MovieReaderStatus from : {MovieReaderStatus::unknown, MovieReaderStatus::reading}) {
        if (m_shared->status.compare_exchange_strong(from, MovieReaderStatus::cancelled))
            return;
    }
}

MovieReaderStatus FFmpegMovieReader::status() const
{
    return m_shared->status;
}

std::optional<MediaError> FFmpegMovieReader::error() const
{
    std::lock_guard lock(m_shared->errorMutex);
    return m_shared->error;
}

} // namespace tavrix::platform
