#include "Platform/Media/FFmpegMoviePlayer.h"

#include "Platform/Media/FFmpegStill.h"

#include <QFile>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <optional>

extern "C" {
#include <libavutil/opt.h>
}

namespace tavrix::platform {

namespace {

// Clock readings carry rounding: a picture due within this is shown now.
constexpr double showSlack = 0.001;

// How far the sound of a take without pictures may run ahead of what was played.
constexpr double soundLead = 0.5;

double secondsOf(int64_t ticks, AVRational timeBase)
{
    return double(ticks) * av_q2d(timeBase);
}

// Every audio track resampled to interleaved float stereo and summed sample-aligned by their
// times, counted in frames from the playback's start; written out as far as every track reached.
class PlaybackSoundMix {
public:
    PlaybackSoundMix(SoundOutput &output, int rate, double anchor, std::size_t tracks)
        : m_output(output), m_rate(rate), m_anchor(anchor), m_tracks(tracks)
    {
    }

    void add(std::size_t track, const AVFrame *frame, AVRational timeBase)
    {
        Track &state = m_tracks[track];
        if (!state.resampler && !openResampler(state, frame))
            return;
        std::vector<float> converted(std::size_t(swr_get_out_samples(state.resampler.get(), frame->nb_samples)) * 2);
        auto *out = reinterpret_cast<uint8_t *>(converted.data());
        const int count = swr_convert(state.resampler.get(), &out, int(converted.size() / 2),
                                      const_cast<const uint8_t **>(frame->extended_data), frame->nb_samples);
        if (count <= 0)
            return;
        int64_t at = std::llround((secondsOf(frame->best_effort_timestamp, timeBase) - m_anchor) * m_rate);
        // Consecutive frames follow on, whatever their rounded times say.
        if (state.end >= 0 && std::llabs(at - state.end) < m_rate / 20)
            at = state.end;
        place(at, converted.data(), count);
        state.end = std::max(state.end, at + count);
        writeReady(false);
    }

    void finish() { writeReady(true); }
    double writtenSeconds() const { return double(m_written) / m_rate; }

private:
    struct Track {
        ResamplerHandle resampler;
        int64_t end = -1;
    };

    bool openResampler(Track &state, const AVFrame *frame)
    {
        SwrContext *resampler = nullptr;
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        // FFmpeg 5.1 takes the layouts without const.
        if (swr_alloc_set_opts2(&resampler, &stereo, AV_SAMPLE_FMT_FLT, m_rate, const_cast<AVChannelLayout *>(&frame->ch_layout),
                                AVSampleFormat(frame->format), frame->sample_rate, 0, nullptr) < 0)
            return false;
        state.resampler.reset(resampler);
        return swr_init(resampler) >= 0 || (state.resampler.reset(), false);
    }

    void place(int64_t at, const float *samples, int count)
    {
        const int64_t skip = std::max<int64_t>(0, m_written - at);
        if (skip >= count)
            return;
        const std::size_t offset = std::size_t(at + skip - m_written) * 2;
        const std::size_t needed = offset + std::size_t(count - skip) * 2;
        if (m_mix.size() < needed)
            m_mix.resize(needed, 0.0f);
        for (std::size_t i = 0; i < std::size_t(count - skip) * 2; ++i)
            m_mix[offset + i] += samples[std::size_t(skip) * 2 + i];
    }

    void writeReady(bool all)
    {
        int64_t ready = int64_t(m_mix.size() / 2);
        if (!all) {
            for (const Track &track : m_tracks)
                ready = std::min(ready, std::max<int64_t>(0, track.end - m_written));
        }
        if (ready <= 0)
            return;
        m_output.write(m_mix.data(), std::size_t(ready));
        m_mix.erase(m_mix.begin(), m_mix.begin() + ready * 2);
        m_written += ready;
    }

    SoundOutput &m_output;
    int m_rate;
    double m_anchor;
    std::vector<Track> m_tracks;
    std::vector<float> m_mix;
    int64_t m_written = 0;
};

// Hands every frame the decoder has ready to `take`.
template <typename Take>
void receiveFrames(AVCodecContext *decoder, AVFrame *frame, Take take)
{
    while (avcodec_receive_frame(decoder, frame) >= 0) {
        take(frame);
        av_frame_unref(frame);
    }
}

} // namespace

FFmpegMoviePlayer::FFmpegMoviePlayer(const QString &path, Scheduler &scheduler, std::unique_ptr<SoundOutput> sound)
    : m_scheduler(scheduler), m_sound(std::move(sound))
{
    open(path);
}

FFmpegMoviePlayer::~FFmpegMoviePlayer()
{
    stopPlayback();
    stopWorker();
}

void FFmpegMoviePlayer::open(const QString &path)
{
    int result = 0;
    m_format = openInput(QFile::encodeName(path), &result);
    if (!m_format)
        return;
    // A take whose length cannot be read plays until its last sample.
    m_duration = m_format->duration > 0 ? double(m_format->duration) / AV_TIME_BASE : std::numeric_limits<double>::infinity();
    m_videoStream = av_find_best_stream(m_format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (m_videoStream >= 0) {
        m_video = openDecoder(m_format->streams[m_videoStream]);
        m_turn = uprightTurn(m_format->streams[m_videoStream]);
        if (!m_video)
            m_videoStream = -1;
    }
    for (unsigned i = 0; i < m_format->nb_streams; ++i) {
        const AVStream *stream = m_format->streams[i];
        if (stream->codecpar->codec_type != AVMEDIA_TYPE_AUDIO)
            continue;
        if (CodecHandle decoder = openDecoder(stream)) {
            if (m_audio.empty())
                m_sampleRate = stream->codecpar->sample_rate > 0 ? stream->codecpar->sample_rate : 48000;
            m_audio.emplace_back(int(i), std::move(decoder));
        }
    }
}

void FFmpegMoviePlayer::play()
{
    if (!m_format || m_status != TimeControlStatus::paused)
        return;
    stopWorker();
    m_status = TimeControlStatus::waitingToPlay;
    startPlayback();
    notifyObservers();
}

void FFmpegMoviePlayer::pause()
{
    if (m_status == TimeControlStatus::paused)
        return;
    m_time = clock();
    stopPlayback();
    m_status = TimeControlStatus::paused;
    notifyObservers();
}

void FFmpegMoviePlayer::seek(double seconds, double toleranceBefore, double toleranceAfter)
{
    if (!m_format)
        return;
    m_time = std::isnan(seconds) ? 0 : std::clamp(seconds, 0.0, m_duration);
    if (m_status != TimeControlStatus::paused) {
        stopPlayback();
        m_status = TimeControlStatus::waitingToPlay;
        startPlayback();
        notifyObservers();
        return;
    }
    stopWorker();
    if (m_videoStream < 0) {
        notifyObservers();
        return;
    }
    const int session = ++m_session;
    const FrameTarget target{m_time, toleranceBefore, toleranceAfter};
    startWorker([this, target, session] {
        const FrameHandle frame = seekFrame(m_format.get(), m_video.get(), m_videoStream, target,
                                            [this] { return m_stopWorker.load(); });
        if (m_stopWorker)
            return;
        QSize size;
        {
            std::lock_guard lock(m_mutex);
            size = m_pictureSize;
        }
        QImage picture = frame ? uprightImage(frame.get(), m_turn, size) : QImage();
        postFromWorker([this, session, picture = std::move(picture)] {
            if (session == m_session)
                landSeek(picture);
        });
    });
}

void FFmpegMoviePlayer::landSeek(QImage picture)
{
    if (m_worker.joinable())
        m_worker.join();
    if (!picture.isNull()) {
        m_latest = std::move(picture);
        if (onPicture)
            onPicture();
    }
    notifyObservers();
}

double FFmpegMoviePlayer::currentTime() const
{
    return m_status == TimeControlStatus::paused ? m_time : clock();
}

double FFmpegMoviePlayer::clock() const
{
    const double elapsed = m_soundRunning ? m_sound->playedSeconds() : m_scheduler.now() - m_startedAt;
    return std::min(m_anchor + std::max(0.0, elapsed), m_duration);
}

int FFmpegMoviePlayer::addPeriodicTimeObserver(double interval, TimeObserver observer)
{
    const int token = ++m_lastToken;
    m_observers.emplace(token, Observer{interval, std::move(observer), {}});
    if (m_status != TimeControlStatus::paused)
        startObserverTimer(token);
    return token;
}

void FFmpegMoviePlayer::removeTimeObserver(int token)
{
    const auto found = m_observers.find(token);
    if (found == m_observers.end())
        return;
    found->second.timer.cancel();
    m_observers.erase(found);
}

void FFmpegMoviePlayer::startObserverTimer(int token)
{
    Observer &observer = m_observers.at(token);
    observer.timer = m_scheduler.every(observer.interval, [this, token] {
        const auto found = m_observers.find(token);
        if (found != m_observers.end())
            found->second.callback(currentTime());
    });
}

void FFmpegMoviePlayer::notifyObservers()
{
    std::vector<TimeObserver> callbacks;
    for (const auto &[token, observer] : m_observers)
        callbacks.push_back(observer.callback);
    const double now = currentTime();
    for (const TimeObserver &callback : callbacks)
        callback(now);
}

void FFmpegMoviePlayer::setPictureSize(QSize devicePixels)
{
    std::lock_guard lock(m_mutex);
    m_pictureSize = devicePixels;
}

std::size_t FFmpegMoviePlayer::readyPictureCount() const
{
    std::lock_guard lock(m_mutex);
    return m_ready.size();
}

bool FFmpegMoviePlayer::hasDecodedToTheEnd() const
{
    std::lock_guard lock(m_mutex);
    return m_decodeEnded;
}

void FFmpegMoviePlayer::startPlayback()
{
    ++m_session;
    m_anchor = m_time;
    m_startedAt = m_scheduler.now();
    m_soundRunning = false;
    if (!m_audio.empty() && m_sound) {
        if (const std::optional<MediaError> error = m_sound->start(m_sampleRate)) {
            if (!m_silenceNoticed && onNotice)
                onNotice(QStringLiteral("movie plays without sound: %1").arg(error->message));
            m_silenceNoticed = true;
        } else {
            m_soundRunning = true;
        }
    }
    {
        std::lock_guard lock(m_mutex);
        m_ready.clear();
        m_decodeEnded = false;
        m_decodedUntil = m_anchor;
    }
    for (auto &[token, observer] : m_observers)
        startObserverTimer(token);
    const double anchor = m_anchor;
    const int session = m_session;
    startWorker([this, anchor, session] { decodeForPlayback(anchor, session); });
    scheduleNextPicture();
}

void FFmpegMoviePlayer::stopPlayback()
{
    ++m_session;
    m_showTimer.cancel();
    m_showTimer = {};
    for (auto &[token, observer] : m_observers)
        observer.timer.cancel();
    stopWorker();
    if (m_soundRunning)
        m_sound->stop();
    m_soundRunning = false;
    std::lock_guard lock(m_mutex);
    m_ready.clear();
}

void FFmpegMoviePlayer::startWorker(std::function<void()> work)
{
    m_stopWorker = false;
    m_worker = std::thread(std::move(work));
}

void FFmpegMoviePlayer::stopWorker()
{
    if (!m_worker.joinable())
        return;
    {
        std::lock_guard lock(m_mutex);
        m_stopWorker = true;
    }
    m_room.notify_all();
    m_worker.join();
}

void FFmpegMoviePlayer::postFromWorker(std::function<void()> work)
{
    std::weak_ptr<int> alive = m_alive;
    m_scheduler.post([alive, work = std::move(work)] {
        if (alive.lock())
            work();
    });
}

void FFmpegMoviePlayer::decodeForPlayback(double anchor, int session)
{
    std::optional<PlaybackSoundMix> mix;
    if (m_soundRunning)
        mix.emplace(*m_sound, m_sampleRate, anchor, m_audio.size());
    avformat_seek_file(m_format.get(), -1, INT64_MIN, int64_t(anchor * AV_TIME_BASE), int64_t(anchor * AV_TIME_BASE), 0);
    if (m_video)
        avcodec_flush_buffers(m_video.get());
    for (auto &[stream, decoder] : m_audio)
        avcodec_flush_buffers(decoder.get());

    const PacketHandle packet(av_packet_alloc());
    const FrameHandle frame(av_frame_alloc());
    bool running = true;
    double lastEnd = anchor;
    const auto takePicture = [&](AVFrame *decoded) {
        const AVRational timeBase = m_format->streams[m_videoStream]->time_base;
        const double start = secondsOf(decoded->best_effort_timestamp, timeBase);
        const double end = start + secondsOf(std::max<int64_t>(decoded->pkt_duration, 1), timeBase);
        lastEnd = std::max(lastEnd, end);
        if (running && end > anchor)
            running = pushPicture(decoded, std::max(start, anchor), session);
    };
    const auto feed = [&](AVCodecContext *decoder, int streamIndex, const AVPacket *sent) {
        avcodec_send_packet(decoder, sent);
        if (streamIndex == m_videoStream) {
            receiveFrames(decoder, frame.get(), takePicture);
            return;
        }
        for (std::size_t track = 0; track < m_audio.size(); ++track) {
            if (m_audio[track].first == streamIndex)
                receiveFrames(decoder, frame.get(), [&](AVFrame *decoded) {
                    if (mix)
                        mix->add(track, decoded, m_format->streams[streamIndex]->time_base);
                });
        }
    };
    const auto decoderOf = [&](int streamIndex) -> AVCodecContext * {
        if (streamIndex == m_videoStream)
            return m_video.get();
        for (auto &[stream, decoder] : m_audio)
            if (stream == streamIndex && mix)
                return decoder.get();
        return nullptr;
    };

    while (running && !m_stopWorker && av_read_frame(m_format.get(), packet.get()) >= 0) {
        if (AVCodecContext *decoder = decoderOf(packet->stream_index))
            feed(decoder, packet->stream_index, packet.get());
        av_packet_unref(packet.get());
        if (m_videoStream < 0 && mix) {
            std::unique_lock lock(m_mutex);
            m_room.wait_for(lock, std::chrono::milliseconds(20), [&] {
                return m_stopWorker || mix->writtenSeconds() - m_sound->playedSeconds() < soundLead;
            });
        }
    }
    if (!running || m_stopWorker)
        return;
    if (m_video)
        feed(m_video.get(), m_videoStream, nullptr);
    if (mix) {
        for (auto &[stream, decoder] : m_audio)
            feed(decoder.get(), stream, nullptr);
        mix->finish();
    }
    // Posted under the lock, so whoever sees the end also finds the main thread told.
    std::lock_guard lock(m_mutex);
    m_decodeEnded = true;
    m_decodedUntil = lastEnd;
    postFromWorker([this, session] {
        if (session == m_session)
            scheduleNextPicture();
    });
}

bool FFmpegMoviePlayer::pushPicture(const AVFrame *frame, double seconds, int session)
{
    QSize size;
    {
        std::lock_guard lock(m_mutex);
        size = m_pictureSize;
    }
    QImage image = uprightImage(frame, m_turn, size);
    {
        std::unique_lock lock(m_mutex);
        m_room.wait(lock, [this] { return m_stopWorker || m_ready.size() < readyPictureLimit; });
        if (m_stopWorker)
            return false;
        m_ready.push_back({seconds, std::move(image)});
    }
    postFromWorker([this, session] {
        if (session == m_session)
            scheduleNextPicture();
    });
    return true;
}

void FFmpegMoviePlayer::scheduleNextPicture()
{
    if (m_showTimer.isValid() || m_status == TimeControlStatus::paused)
        return;
    double next = 0;
    {
        std::lock_guard lock(m_mutex);
        if (m_ready.empty()) {
            if (m_decodeEnded)
                m_showTimer = m_scheduler.after(endOfTake() - clock(), [this] { reachEnd(); });
            return;
        }
        next = m_ready.front().seconds;
    }
    m_showTimer = m_scheduler.after(next - clock() - showSlack, [this] { showNextPicture(); });
}

void FFmpegMoviePlayer::showNextPicture()
{
    m_showTimer = {};
    Picture picture;
    {
        std::lock_guard lock(m_mutex);
        if (m_ready.empty())
            return;
        // The sound clock may lag the scheduler's: wait for it rather than show early.
        if (m_soundRunning && clock() + showSlack < m_ready.front().seconds) {
            m_showTimer = m_scheduler.after(m_ready.front().seconds - clock(), [this] { showNextPicture(); });
            return;
        }
        picture = std::move(m_ready.front());
        m_ready.pop_front();
    }
    m_room.notify_all();
    m_status = TimeControlStatus::playing;
    m_latest = std::move(picture.image);
    if (onPicture)
        onPicture();
    scheduleNextPicture();
}

void FFmpegMoviePlayer::reachEnd()
{
    m_showTimer = {};
    double end = 0;
    {
        std::lock_guard lock(m_mutex);
        end = endOfTake();
    }
    stopPlayback();
    m_time = end;
    m_status = TimeControlStatus::paused;
    notifyObservers();
}

// A take that does not state its length ends where its last frame stops showing.
double FFmpegMoviePlayer::endOfTake() const
{
    return std::isfinite(m_duration) ? m_duration : m_decodedUntil;
}

} // namespace tavrix::platform
