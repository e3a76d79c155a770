#pragma once

#include "DAVev/Screenshot/WindowEnumerator.h"
#include "Platform/Capture/CaptureStream.h"
#include "Platform/Desktop/Screens.h"
#include "Platform/Media/MediaWriter.h"
#include "Platform/Runtime/Scheduler.h"
#include "Platform/Runtime/SerialQueue.h"

#include <QCoro/QCoroTask>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tavrix {

// Records a region of one screen, or one window, with the system audio and the microphone on
// tracks of their own, into one movie file. Every take has a session id, and every late step of
// an earlier take finds it is no longer current and does nothing. All state lives on the
// recorder's queue; completions and `onStopped` come back on the main thread.
class ScreenRecorder {
public:
    struct Options {
        bool systemAudio = false;
        bool micAudio = false;
        int fps = 60;
        platform::MediaFileType fileType = platform::MediaFileType::mov;
    };
    using StopCompletion = std::function<void(std::optional<QString> path)>;
    using CancelCompletion = std::function<void()>;

    static constexpr double watchdogSeconds = 15;
    // The capture's own stop, and the sound it still collects up to the stop.
    static constexpr double captureStopLimitSeconds = 2 + platform::CaptureStream::soundFinishLimitSeconds;

    ScreenRecorder(platform::CaptureStreamFactory &streams, platform::MediaWriterFactory &writers,
                   platform::Scheduler &scheduler,
                   platform::SerialQueue::Mode queueMode = platform::SerialQueue::Mode::threaded);
    ~ScreenRecorder();
    ScreenRecorder(const ScreenRecorder &) = delete;
    ScreenRecorder &operator=(const ScreenRecorder &) = delete;

    std::uint64_t prepareForNewRecording();
    // `region` and the screen's frame are Qt global points. Throws RecordingStartError.
    QCoro::Task<void> start(QRectF region, platform::Screens::Screen screen, Options options, QString outputPath,
                            std::uint64_t sessionID, std::vector<std::uint64_t> excludedWindows);
    QCoro::Task<void> start(PickableWindow window, double scale, Options options, QString outputPath,
                            std::uint64_t sessionID);
    void pause();
    void resume();
    // The completion runs once, on the main thread, with the file when it was written completely.
    void stop(std::uint64_t sessionID, StopCompletion completion);
    // Throws the take away; the completion runs once, on the main thread.
    void cancel(std::uint64_t sessionID, CancelCompletion completion);

    // On the recorder's queue: true for the microphone, and the level of one written buffer.
    std::function<void(bool microphone, float level)> onLevel = [](bool, float) {};
    // On the main thread: the stream stopped by itself during the take.
    std::function<void(const platform::MediaError &)> onStopped = [](const platform::MediaError &) {};

    // Even pixels for `points` at `scale`: rounded, an odd last pixel dropped, at least 2.
    static int evenPixels(double points, double scale);

private:
    struct Finishing {
        std::shared_ptr<platform::MediaWriter> writer;
        QString path;
        StopCompletion completion;
    };
    struct Inputs {
        std::shared_ptr<platform::MediaWriterInput> video;
        std::shared_ptr<platform::MediaWriterInput> systemAudio;
        std::shared_ptr<platform::MediaWriterInput> microphone;
    };

    QCoro::Task<bool> startStream(platform::CaptureFilter filter, platform::CaptureConfiguration config,
                                  Options options, QString outputPath, std::uint64_t sessionID);
    Inputs makeInputs(platform::MediaWriter &writer, const Options &options,
                      const platform::CaptureConfiguration &config) const;
    std::optional<platform::MediaError> addOutputs(platform::CaptureStream &stream, const Options &options);
    void undoStart(platform::CaptureStream *stream, platform::MediaWriter &writer, const QString &path) const;
    bool takeStop(std::uint64_t sessionID, std::shared_ptr<platform::CaptureStream> &stream);
    void afterCaptureStopped(const std::shared_ptr<platform::CaptureStream> &stream, std::function<void()> then);

    // On the queue.
    void finalize(std::uint64_t sessionID, StopCompletion completion);
    void writerFinished(std::uint64_t sessionID, const std::shared_ptr<platform::MediaWriter> &writer, bool watchdog);
    void cancelStep(std::uint64_t sessionID, CancelCompletion completion);
    void streamStopped(const void *stream, const platform::MediaError &error);
    void releaseStream();
    void didOutput(const platform::CaptureStream &stream, const platform::SampleBufferRef &buffer,
                   platform::CaptureOutputType type);
    void holdPicture(const platform::SampleBuffer &idleTick);
    bool write(const platform::SampleBufferRef &buffer, platform::CaptureOutputType type);
    void closeGap(platform::MediaTime pts);
    platform::SampleBufferRef retimed(const platform::SampleBufferRef &buffer);
    void noteEnd(platform::MediaTime end);
    void notePictureEnd(platform::MediaTime end);
    void padSound();

    // Main-thread hops that do nothing once the recorder is gone.
    void onMain(std::function<void()> fn);
    void complete(StopCompletion completion, std::optional<QString> path);
    void complete(CancelCompletion completion);

    platform::CaptureStreamFactory &m_streams;
    platform::MediaWriterFactory &m_writers;
    platform::Scheduler &m_scheduler;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    // Main thread only.
    platform::TimerHandle m_watchdog;

    std::shared_ptr<platform::CaptureStream> m_stream;
    std::shared_ptr<platform::MediaWriter> m_writer;
    Inputs m_inputs;
    bool m_sessionStarted = false;
    bool m_finished = false;
    bool m_paused = false;
    bool m_stopRequested = false;
    platform::MediaTime m_timeOffset = platform::MediaTime::zero();
    platform::MediaTime m_pauseMark;
    platform::MediaTime m_lastVideoPTS = platform::MediaTime::zero();
    // The source time where the latest buffer recorded on any track ends. An idle tick counts:
    // the picture before it shows for its interval too.
    platform::MediaTime m_recordedEnd;
    // The source time where the picture ends (its latest frame or idle tick), and where each
    // sound track's written sound ends on the movie's time line.
    platform::MediaTime m_pictureEnd;
    platform::MediaTime m_systemAudioEnd;
    platform::MediaTime m_microphoneEnd;
    platform::MediaTime m_frameInterval;
    QString m_outputPath;
    std::uint64_t m_generation = 0;
    std::optional<Finishing> m_finishing;

    // Last, so that it finishes its jobs while the fields above still exist.
    platform::SerialQueue m_q;
};

} // namespace tavrix
