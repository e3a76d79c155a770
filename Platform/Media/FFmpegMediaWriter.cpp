#include "Platform/Media/FFmpegMediaWriter.h"

#include "Platform/Media/EncoderLane.h"
#include "Platform/Media/FFmpegAudioEncoder.h"
#include "Platform/Media/FFmpegMovieFile.h"
#include "Platform/Media/FFmpegVideoEncoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/display.h>
}

#include <atomic>
#include <limits>
#include <mutex>

namespace tavrix::platform {

namespace {

// Every frame the capture stream lends (its queue depth, 6) may wait for the encoder besides the
// one being encoded (each goes back to the stream once converted), so a slow stretch of x264
// uses up the stream's pool before a frame is refused. Sound: three seconds, more than a sound
// source hands over at once (one that renders two seconds at a time lost three quarters of them).
constexpr long videoCapacity = 6 + 1;
constexpr long audioCapacity = FFmpegAudioEncoder::sampleRate * 3;
// Stored packets cost nothing to queue: a few seconds of AAC frames.
constexpr long packetCapacity = 256;
constexpr int64_t noSession = std::numeric_limits<int64_t>::min();
const MediaTime fallbackFrameDuration = MediaTime::fromRational(1, 60);

} // namespace

// What the writer and its encoding threads share; it outlives the writer while a lane works.
struct FFmpegMediaWriter::Take {
    std::unique_ptr<FFmpegMovieFile> file;
    FFmpegMediaWriter::Notice notice;
    std::atomic<MediaWriterStatus> status{MediaWriterStatus::unknown};
    std::atomic<int64_t> sessionStart{noSession};
    std::atomic<int64_t> sessionEnd{noSession};
    std::atomic<bool> noticed{false};
    std::atomic<bool> finishing{false};
    bool fastStart = false;
    mutable std::mutex errorMutex;
    std::optional<MediaError> error;

    bool isWriting() const { return status == MediaWriterStatus::writing; }

    void fail(const QString &message)
    {
        {
            std::lock_guard lock(errorMutex);
            if (!error)
                error = MediaError{message};
        }
        MediaWriterStatus writing = MediaWriterStatus::writing;
        status.compare_exchange_strong(writing, MediaWriterStatus::failed);
    }

    // The trailer after the last packet; `completed` unless something failed or cancelled it.
    void completeFile()
    {
        QString message;
        if (isWriting() && !file->writeTrailer(&message))
            fail(message);
        MediaWriterStatus writing = MediaWriterStatus::writing;
        status.compare_exchange_strong(writing, MediaWriterStatus::completed);
    }

    void noticeOnce(const QString &line)
    {
        if (!noticed.exchange(true) && notice)
            notice(line);
    }
};

// One track: its settings, and once writing has started its encoder and lane.
class FFmpegMediaWriter::Input final : public MediaWriterInput {
public:
    Input(const FFmpegMediaWriter *owner, MediaType type, VideoSettings video, AudioSettings audio, StreamFormat copied = {})
        : owner(owner), type(type), video(std::move(video)), audio(audio), copied(std::move(copied))
    {
    }

    MediaType mediaType() const override { return type; }
    void setExpectsMediaDataInRealTime(bool value) override { realTime = value; }
    bool isReadyForMoreMediaData() const override { return lane && !finished && take->isWriting() && lane->hasRoom(); }
    bool append(SampleBufferRef buffer) override;
    void markAsFinished() override { finished = true; }
    void requestMediaDataWhenReady(SerialQueue &queue, std::function<void()> block) override;

    bool open(const std::shared_ptr<Take> &writerTake, QString *error);
    void close(std::function<void()> afterFlush);
    void abandon()
    {
        if (lane)
            lane->abandon();
    }

    // Encoders live on the lane's thread; the jobs share them with the input. A copied track
    // has neither.
    struct Encoders {
        std::unique_ptr<FFmpegVideoEncoder> video;
        std::unique_ptr<FFmpegAudioEncoder> audio;
        int track = -1;
    };

    bool copies() const { return copied.parameters != nullptr; }

    const FFmpegMediaWriter *const owner;
    const MediaType type;
    const VideoSettings video;
    const AudioSettings audio;
    const StreamFormat copied;

private:
    static bool flush(Take &take, Encoders &encoders);
    const AVCodecContext *openEncoder(QString *error);
    static bool encode(Take &take, Encoders &encoders, SampleBufferRef &buffer, int64_t time, QString *error);
    static bool copy(Take &take, const Encoders &encoders, const AVPacket &stored, QString *error);

    std::shared_ptr<Take> take;
    std::shared_ptr<Encoders> encoders;
    std::shared_ptr<EncoderLane> lane;
    std::atomic<bool> finished{false};
    bool realTime = false;
};

namespace {

// Where an encoder's packets go: the muxer, on the input's track.
PacketSink packetSink(FFmpegMediaWriter::Take &take, const FFmpegMediaWriter::Input::Encoders &encoders)
{
    const AVCodecContext *context = encoders.video ? encoders.video->context() : encoders.audio->context();
    return [&take, context, track = encoders.track](AVPacket *packet, QString *error) {
        return take.file->write(track, packet, context, error);
    };
}

} // namespace

const AVCodecContext *FFmpegMediaWriter::Input::openEncoder(QString *error)
{
    const bool globalHeader = take->file->wantsGlobalHeader();
    if (type == MediaType::audio) {
        encoders->audio = FFmpegAudioEncoder::open(globalHeader, error, audio.sampleRate, audio.bitRate);
        return encoders->audio ? encoders->audio->context() : nullptr;
    }
    encoders->video = FFmpegVideoEncoder::open({video.width, video.height, video.fps, globalHeader, video.preset.c_str(),
                                                video.averageBitRate, video.timescale, realTime},
                                               error);
    if (!encoders->video)
        return nullptr;
    encoders->video->onTimeNotAdvancing = [weakTake = std::weak_ptr(take)] {
        if (auto held = weakTake.lock())
            held->noticeOnce(QStringLiteral("writer skipped a frame whose time did not advance"));
    };
    return encoders->video->context();
}

bool FFmpegMediaWriter::Input::open(const std::shared_ptr<Take> &writerTake, QString *error)
{
    take = writerTake;
    encoders = std::make_shared<Encoders>();
    if (copies()) {
        encoders->track = take->file->addCopiedTrack(copied.parameters.get(), AVRational{1, copied.timescale});
    } else {
        const AVCodecContext *context = openEncoder(error);
        if (!context)
            return false;
        encoders->track = take->file->addTrack(context);
    }
    if (encoders->track < 0) {
        *error = QStringLiteral("The movie container cannot hold this track.");
        return false;
    }
    if (video.quarterTurns % 4 != 0) {
        int32_t matrix[9];
        av_display_rotation_set(matrix, -90.0 * video.quarterTurns);
        if (!take->file->setDisplayMatrix(encoders->track, reinterpret_cast<const uint8_t *>(matrix), sizeof matrix)) {
            *error = QStringLiteral("Could not keep the picture's rotation.");
            return false;
        }
    }
    const bool isVideo = type == MediaType::video;
    const bool yields = isVideo && realTime;
    lane = EncoderLane::start(isVideo ? QStringLiteral("tavrix.h264") : QStringLiteral("tavrix.aac"),
                              isVideo ? videoCapacity : copies() ? packetCapacity : audioCapacity,
                              yields ? EncoderLane::Priority::belowSource : EncoderLane::Priority::normal);
    return true;
}

void FFmpegMediaWriter::Input::requestMediaDataWhenReady(SerialQueue &queue, std::function<void()> block)
{
    auto wake = [&queue, block = std::make_shared<std::function<void()>>(std::move(block))] {
        queue.async([block] { (*block)(); });
    };
    // Without a lane (not writing) the one call sees that and ends its feeder.
    if (lane)
        lane->setOnRoom(wake);
    wake();
}

bool FFmpegMediaWriter::Input::encode(Take &take, Encoders &encoders, SampleBufferRef &buffer, int64_t time, QString *error)
{
    const auto sink = packetSink(take, encoders);
    if (encoders.video && buffer->picture) {
        const AVFrame &picture = *buffer->picture;
        const AVRational base = encoders.video->context()->time_base;
        const int64_t start = av_rescale_q(take.sessionStart, AVRational{1, 1'000'000'000}, base);
        return encoders.video->addPicture(&picture, av_rescale_q(picture.pts, picture.time_base, base) - start,
                                          av_rescale_q(picture.pkt_duration, picture.time_base, base), sink, error);
    }
    if (encoders.video) {
        const VideoFrame &frame = *buffer->video;
        const MediaTime duration = buffer->duration.isValid() ? buffer->duration : fallbackFrameDuration;
        // A screen frame goes back to the capture pool once converted, not after x264's turn.
        return encoders.video->add(frame.pixels.get(), frame.bytesPerLine, frame.width, frame.height, time,
                                   duration.nanoseconds, [&buffer] { buffer.reset(); }, sink, error);
    }
    const AudioData &data = *buffer->audio;
    const FFmpegAudioEncoder::Buffer pcm{data.bytes.get(), int(data.frameCount()), data.channels, data.sampleRate,
                                         data.format == SampleFormat::float32 ? FFmpegAudioEncoder::SampleFormat::float32
                                                                              : FFmpegAudioEncoder::SampleFormat::int16,
                                         time};
    return encoders.audio->add(pcm, sink, error);
}

bool FFmpegMediaWriter::Input::copy(Take &take, const Encoders &encoders, const AVPacket &stored, QString *error)
{
    AVPacket *packet = av_packet_clone(&stored);
    if (!packet) {
        *error = QStringLiteral("Out of memory while copying a sound packet.");
        return false;
    }
    const int64_t shift = av_rescale_q(take.sessionStart, AVRational{1, 1'000'000'000}, stored.time_base);
    if (packet->pts != AV_NOPTS_VALUE)
        packet->pts -= shift;
    if (packet->dts != AV_NOPTS_VALUE)
        packet->dts -= shift;
    packet->pos = -1;
    const bool written = take.file->write(encoders.track, packet, stored.time_base, error);
    av_packet_free(&packet);
    return written;
}

bool FFmpegMediaWriter::Input::append(SampleBufferRef buffer)
{
    const int64_t start = take ? take->sessionStart.load() : noSession;
    if (!buffer || finished || !lane || !take->isWriting() || start == noSession)
        return false;
    const int64_t time = (buffer->presentationTime - MediaTime::fromNanoseconds(start)).nanoseconds;
    auto job = [take = take, encoders = encoders, buffer, time]() mutable {
        if (!take->isWriting())
            return;
        QString error;
        const bool ok = buffer->packet ? copy(*take, *encoders, *buffer->packet, &error)
                                       : encode(*take, *encoders, buffer, time, &error);
        if (!ok)
            take->fail(error);
    };
    if (copies())
        return buffer->packet && lane->push(1, std::move(job));
    if (type == MediaType::video)
        return (buffer->picture || (buffer->video && buffer->video->pixels)) && lane->push(1, std::move(job));
    return buffer->audio && buffer->audio->bytes && lane->push(long(buffer->audio->frameCount()), std::move(job));
}

bool FFmpegMediaWriter::Input::flush(Take &take, Encoders &encoders)
{
    if (!take.isWriting())
        return false;
    if (!encoders.video && !encoders.audio)
        return true;
    QString error;
    const PacketSink sink = packetSink(take, encoders);
    const int64_t start = take.sessionStart, end = take.sessionEnd;
    if (encoders.video && start != noSession && end != noSession)
        encoders.video->holdLastPictureUntil(end - start);
    const bool ok = encoders.video ? encoders.video->finish(sink, &error) : encoders.audio->finish(sink, &error);
    if (!ok)
        take.fail(error);
    return ok;
}

void FFmpegMediaWriter::Input::close(std::function<void()> afterFlush)
{
    finished = true;
    lane->close([take = take, encoders = encoders, afterFlush = std::move(afterFlush)] {
        flush(*take, *encoders);
        afterFlush();
    });
}

MediaWriterResult FFmpegMediaWriter::create(const QString &path, MediaFileType fileType, Notice notice)
{
    QString error;
    auto file = FFmpegMovieFile::create(path, fileType == MediaFileType::mov ? FFmpegMovieFile::Container::mov
                                                                          : FFmpegMovieFile::Container::mp4, &error);
    if (!file)
        return MediaError{error};
    auto take = std::make_shared<Take>();
    take->file = std::move(file);
    take->notice = std::move(notice);
    take->file->onNotice = [weakTake = std::weak_ptr(take)](const QString &line) {
        if (auto held = weakTake.lock())
            held->noticeOnce(QStringLiteral("writer ") + line);
    };
    return std::shared_ptr<MediaWriter>(new FFmpegMediaWriter(std::move(take)));
}

FFmpegMediaWriter::FFmpegMediaWriter(std::shared_ptr<Take> take) : m_take(std::move(take)) {}

FFmpegMediaWriter::~FFmpegMediaWriter()
{
    // A take still finishing completes on its own threads; one dropped while writing stops here.
    if (m_take->finishing || !m_take->isWriting())
        return;
    for (const auto &input : m_inputs)
        input->abandon();
    m_take->file->abandon();
}

std::shared_ptr<MediaWriterInput> FFmpegMediaWriter::makeVideoInput(const VideoSettings &settings)
{
    return std::make_shared<Input>(this, MediaType::video, settings, AudioSettings{});
}

std::shared_ptr<MediaWriterInput> FFmpegMediaWriter::makeAudioInput(const AudioSettings &settings)
{
    return std::make_shared<Input>(this, MediaType::audio, VideoSettings{}, settings);
}

std::shared_ptr<MediaWriterInput> FFmpegMediaWriter::makePassThroughInput(const StreamFormat &format)
{
    return std::make_shared<Input>(this, MediaType::audio, VideoSettings{}, AudioSettings{}, format);
}

void FFmpegMediaWriter::setShouldOptimizeForNetworkUse(bool optimize)
{
    m_take->fastStart = optimize;
}

std::optional<MediaError> FFmpegMediaWriter::refusalToAdd(const MediaWriterInput &candidate) const
{
    const auto *input = dynamic_cast<const Input *>(&candidate);
    if (!input || input->owner != this)
        return MediaError{QStringLiteral("This input belongs to another movie writer.")};
    if (m_take->status != MediaWriterStatus::unknown)
        return MediaError{QStringLiteral("Tracks cannot be added once the movie is being written.")};
    if (input->type == MediaType::video) {
        if (!FFmpegVideoEncoder::isAvailable())
            return MediaError{QStringLiteral("This FFmpeg build has no H.264 encoder (libx264); install an FFmpeg with libx264.")};
        if (input->video.width < 2 || input->video.height < 2 || input->video.width % 2 || input->video.height % 2)
            return MediaError{QStringLiteral("H.264 needs even picture sizes, not %1x%2.").arg(input->video.width).arg(input->video.height)};
        for (const auto &added : m_inputs) {
            if (added->type == MediaType::video)
                return MediaError{QStringLiteral("The movie already has a video track.")};
        }
        return std::nullopt;
    }
    if (input->copies())
        return input->copied.timescale > 0 ? std::nullopt
                                           : std::optional(MediaError{QStringLiteral("A copied sound track needs its time scale.")});
    if (!FFmpegAudioEncoder::isAvailable())
        return MediaError{QStringLiteral("This FFmpeg build has no AAC encoder; install an FFmpeg with its aac encoder.")};
    if (input->audio.channels != FFmpegAudioEncoder::channels || input->audio.bitRate <= 0 ||
        !FFmpegAudioEncoder::supportsSampleRate(input->audio.sampleRate))
        return MediaError{QStringLiteral("Audio tracks are written as stereo AAC at a rate the AAC encoder takes, not %1 Hz with %2 channels.")
                              .arg(input->audio.sampleRate)
                              .arg(input->audio.channels)};
    return std::nullopt;
}

void FFmpegMediaWriter::add(std::shared_ptr<MediaWriterInput> input)
{
    if (input && canAdd(*input))
        m_inputs.push_back(std::static_pointer_cast<Input>(std::move(input)));
}

bool FFmpegMediaWriter::startWriting()
{
    if (m_take->status != MediaWriterStatus::unknown)
        return false;
    QString error;
    bool ok = true;
    for (const auto &input : m_inputs)
        ok = ok && input->open(m_take, &error);
    if (m_take->fastStart)
        m_take->file->setFastStart();
    ok = ok && m_take->file->writeHeader(&error);
    if (!ok) {
        for (const auto &input : m_inputs)
            input->abandon();
        m_take->file->abandon();
        m_take->status = MediaWriterStatus::writing;
        m_take->fail(error);
        return false;
    }
    m_take->status = MediaWriterStatus::writing;
    return true;
}

void FFmpegMediaWriter::startSession(MediaTime sourceTime)
{
    int64_t none = noSession;
    m_take->sessionStart.compare_exchange_strong(none, sourceTime.nanoseconds);
}

void FFmpegMediaWriter::endSession(MediaTime sourceTime)
{
    if (sourceTime.isValid())
        m_take->sessionEnd = sourceTime.nanoseconds;
}

void FFmpegMediaWriter::finishWriting(std::function<void()> completion)
{
    m_take->finishing = true;
    if (!m_take->isWriting() || m_inputs.empty()) {
        m_take->completeFile();
        completion();
        return;
    }
    auto remaining = std::make_shared<std::atomic<int>>(int(m_inputs.size()));
    auto lastStep = [take = m_take, remaining, completion = std::move(completion)] {
        if (--*remaining > 0)
            return;
        take->completeFile();
        completion();
    };
    for (const auto &input : m_inputs)
        input->close(lastStep);
}

void FFmpegMediaWriter::cancelWriting()
{
    const MediaWriterStatus was = m_take->status.exchange(MediaWriterStatus::cancelled);
    if (was == MediaWriterStatus::completed || was == MediaWriterStatus::failed) {
        m_take->status = was;
        return;
    }
    for (const auto &input : m_inputs)
        input->abandon();
    m_take->file->abandon();
}

MediaWriterStatus FFmpegMediaWriter::status() const
{
    return m_take->status;
}

std::optional<MediaError> FFmpegMediaWriter::error() const
{
    std::lock_guard lock(m_take->errorMutex);
    return m_take->error;
}

} // namespace tavrix::platform
