#pragma once

#include "Platform/Audio/SoundOutput.h"
#include "Platform/Media/FFmpegHandles.h"
#include "Platform/Media/MoviePlayer.h"
#include "Platform/Runtime/Scheduler.h"

#include <QSize>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tavrix::platform {

// Plays a take with libavcodec. While playing, one decoding thread keeps at most three pictures
// ready at the view's size and feeds the sound, all tracks mixed to stereo; the main thread
// shows each picture at its time through the scheduler, clocked by the sound played (by the
// scheduler when the take has no sound or no sound server answers). A seek decodes on a thread
// of its own, abandoned between frames by a newer one. Paused, nothing runs.
class FFmpegMoviePlayer final : public MoviePlayer {
public:
    static constexpr int readyPictureLimit = 3;

    FFmpegMoviePlayer(const QString &path, Scheduler &scheduler, std::unique_ptr<SoundOutput> sound);
    ~FFmpegMoviePlayer() override;

    FFmpegMoviePlayer(const FFmpegMoviePlayer &) = delete;
    FFmpegMoviePlayer &operator=(const FFmpegMoviePlayer &) = delete;

    void play() override;
    void pause() override;
    void seek(double seconds, double toleranceBefore, double toleranceAfter) override;
    double currentTime() const override;
    TimeControlStatus timeControlStatus() const override { return m_status; }
    int addPeriodicTimeObserver(double interval, TimeObserver observer) override;
    void removeTimeObserver(int token) override;
    QImage latestPicture() const override { return m_latest; }

    void setPictureSize(QSize devicePixels) override;
    bool isOpen() const { return m_format != nullptr; }
    // Infinite when the file does not say.
    double duration() const { return m_duration; }
    std::size_t readyPictureCount() const;
    // Playback has decoded the last frame and told the main thread.
    bool hasDecodedToTheEnd() const;
    bool isDecoding() const { return m_worker.joinable(); }

    // One line for the log: the take plays silently, or could not be opened.
    std::function<void(const QString &)> onNotice;

private:
    struct Picture {
        double seconds;
        QImage image;
    };
    struct Observer {
        double interval;
        TimeObserver callback;
        TimerHandle timer;
    };

    void open(const QString &path);
    void startPlayback();
    void stopPlayback();
    void startWorker(std::function<void()> work);
    void stopWorker();
    void decodeForPlayback(double anchor, int session);
    bool pushPicture(const AVFrame *frame, double seconds, int session);
    void postFromWorker(std::function<void()> work);
    void scheduleNextPicture();
    void showNextPicture();
    void reachEnd();
    void landSeek(QImage picture);
    double clock() const;
    double endOfTake() const; // under m_mutex
    void notifyObservers();
    void startObserverTimer(int token);

    Scheduler &m_scheduler;
    std::unique_ptr<SoundOutput> m_sound;
    InputHandle m_format;
    CodecHandle m_video;
    int m_videoStream = -1;
    double m_turn = 0;
    std::vector<std::pair<int, CodecHandle>> m_audio;
    int m_sampleRate = 0;
    double m_duration = 0;

    TimeControlStatus m_status = TimeControlStatus::paused;
    double m_time = 0;
    double m_anchor = 0;
    double m_startedAt = 0;
    bool m_soundRunning = false;
    QImage m_latest;
    std::map<int, Observer> m_observers;
    int m_lastToken = 0;
    TimerHandle m_showTimer;
    bool m_silenceNoticed = false;

    // Shared with the decoding thread.
    std::thread m_worker;
    std::atomic<bool> m_stopWorker = false;
    mutable std::mutex m_mutex;
    std::condition_variable m_room;
    std::deque<Picture> m_ready;
    bool m_decodeEnded = false;
    double m_decodedUntil = 0;
    QSize m_pictureSize;
    int m_session = 0;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace tavrix::platform
