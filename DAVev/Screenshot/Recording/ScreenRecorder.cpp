#include "DAVev/Screenshot/Recording/ScreenRecorder.h"

#include "DAVev/Core/Log.h"
#include "DAVev/Screenshot/Recording/AudioRMS.h"
#include "DAVev/Screenshot/Recording/CaptureCall.h"
#include "DAVev/Screenshot/Recording/RecordingStartError.h"
#include "Platform/Audio/SoundInput.h"

#include <QFile>
#include <QStringList>

#include <cmath>

namespace tavrix {

using platform::CaptureOutputType;
using platform::MediaError;
using platform::MediaTime;
using platform::MediaWriterStatus;

namespace {

const QString recordCategory = QStringLiteral("record");
constexpr CaptureOutputType allOutputs[] = {CaptureOutputType::screen, CaptureOutputType::audio,
                                            CaptureOutputType::microphone};

// 10 ms of silence: the writer fills the gap before it with silence too.
platform::SampleBufferRef silenceEndingAt(MediaTime end)
{
    using platform::SoundInput;
    constexpr int frames = SoundInput::sampleRate / 100;
    constexpr std::size_t bytes = std::size_t(frames) * SoundInput::channels * sizeof(float);
    auto silence = std::make_shared<platform::SampleBuffer>();
    silence->duration = MediaTime::fromRational(frames, SoundInput::sampleRate);
    silence->presentationTime = end - silence->duration;
    silence->audio = platform::AudioData{platform::SampleFormat::float32, SoundInput::channels, SoundInput::sampleRate,
                                         std::shared_ptr<const std::byte>(new std::byte[bytes](), std::default_delete<std::byte[]>()),
                                         bytes};
    return silence;
}

QString rectText(const QRectF &rect)
{
    return QStringLiteral("(%1, %2, %3, %4)")
        .arg(QString::number(rect.x()), QString::number(rect.y()), QString::number(rect.width()),
             QString::number(rect.height()));
}

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString startedLine(const QString &what, const platform::CaptureConfiguration &config,
                    const ScreenRecorder::Options &options)
{
    return QStringLiteral("started %1 %2x%3 @%4fps sys=%5 mic=%6")
        .arg(what)
        .arg(config.width)
        .arg(config.height)
        .arg(options.fps)
        .arg(boolText(options.systemAudio), boolText(options.micAudio));
}

platform::CaptureConfiguration configuration(int width, int height, const ScreenRecorder::Options &options)
{
    platform::CaptureConfiguration config;
    config.width = width;
    config.height = height;
    config.minimumFrameInterval = MediaTime::fromRational(1, options.fps);
    config.showsCursor = true;
    config.queueDepth = 6;
    config.capturesAudio = options.systemAudio;
    config.capturesMicrophone = options.micAudio;
    return config;
}

// Removing an output that was never added fails, and that is fine.
void removeOutputs(platform::CaptureStream &stream)
{
    for (CaptureOutputType type : allOutputs)
        stream.removeStreamOutput(type);
}

void removeFile(const QString &path)
{
    if (!path.isEmpty())
        QFile::remove(path);
}

} // namespace

ScreenRecorder::ScreenRecorder(platform::CaptureStreamFactory &streams, platform::MediaWriterFactory &writers,
                               platform::Scheduler &scheduler, platform::SerialQueue::Mode queueMode)
    : m_streams(streams), m_writers(writers), m_scheduler(scheduler),
      m_q(QStringLiteral("me.melnor.tavrix.recorder"), scheduler, queueMode)
{
}

ScreenRecorder::~ScreenRecorder()
{
    // The recorder lives as long as the process; a stream left running must not reach it.
    if (m_stream)
        removeOutputs(*m_stream);
}

int ScreenRecorder::evenPixels(double points, double scale)
{
    const double rounded = std::round(scale * points);
    const int even = int(std::trunc(rounded * 0.5)) * 2;
    return std::max(even, 2);
}

std::uint64_t ScreenRecorder::prepareForNewRecording()
{
    std::uint64_t id = 0;
    m_q.sync([this, &id] {
        ++m_generation;
        m_stopRequested = false;
        // A stop still finishing the earlier take can no longer deliver its file.
        if (auto finishing = std::exchange(m_finishing, std::nullopt))
            complete(finishing->completion, std::nullopt);
        id = m_generation;
    });
    return id;
}

QCoro::Task<void> ScreenRecorder::start(QRectF region, platform::Screens::Screen screen, Options options,
                                        QString outputPath, std::uint64_t sessionID,
                                        std::vector<std::uint64_t> excludedWindows)
{
    const double scale = screen.devicePixelRatio;
    const QRectF frame(screen.frame);
    const QRectF local(region.x() - frame.x(), region.y() - frame.y(), region.width(), region.height());
    const QRectF clipped = local.intersected(QRectF(0, 0, frame.width(), frame.height()));
    if (clipped.width() <= 1 || clipped.height() <= 1)
        throw RecordingStartError::capture(ScreenCaptureError::captureFailed);

    platform::CaptureConfiguration config =
        configuration(evenPixels(clipped.width(), scale), evenPixels(clipped.height(), scale), options);
    config.sourceRect = clipped;
    QStringList excluded;
    for (std::uint64_t id : excludedWindows)
        excluded << QString::number(id);
    Log::event(recordCategory, QStringLiteral("config region=%1 screen=%2 display=%3 src=%4 out=%5x%6 scale=%7 exclude=[%8]")
                             .arg(rectText(region), rectText(frame), screen.name, rectText(clipped))
                             .arg(config.width)
                             .arg(config.height)
                             .arg(QString::number(scale), excluded.join(QStringLiteral(", "))));

    auto filter = platform::CaptureFilter::display(std::move(screen), std::move(excludedWindows));
    if (co_await startStream(std::move(filter), config, options, std::move(outputPath), sessionID))
        Log::event(recordCategory, startedLine(QStringLiteral("region"), config, options));
}

QCoro::Task<void> ScreenRecorder::start(PickableWindow window, double scale, Options options, QString outputPath,
                                        std::uint64_t sessionID)
{
    const double halfWidth = std::trunc(std::round(scale * window.frame.width()) * 0.5);
    const double halfHeight = std::trunc(std::round(scale * window.frame.height()) * 0.5);
    if (halfWidth < 2 || halfHeight < 2)
        throw RecordingStartError::capture(ScreenCaptureError::captureFailed);

    const platform::CaptureConfiguration config = configuration(int(halfWidth) * 2, int(halfHeight) * 2, options);
    Log::event(recordCategory, QStringLiteral("config window=%1 frame=%2 out=%3x%4 scale=%5")
                             .arg(QString::number(window.id), rectText(window.frame))
                             .arg(config.width)
                             .arg(config.height)
                             .arg(QString::number(scale)));

    if (co_await startStream(platform::CaptureFilter::window(window.id), config, options, std::move(outputPath),
                             sessionID))
        Log::event(recordCategory, startedLine(QStringLiteral("window"), config, options));
}

ScreenRecorder::Inputs ScreenRecorder::makeInputs(platform::MediaWriter &writer, const Options &options,
                                                  const platform::CaptureConfiguration &config) const
{
    Inputs inputs;
    inputs.video = writer.makeVideoInput(platform::VideoSettings{config.width, config.height});
    inputs.video->setExpectsMediaDataInRealTime(true);
    // Without a video track there is nothing to write: the start fails naming what is missing.
    if (auto refusal = writer.refusalToAdd(*inputs.video))
        throw RecordingStartError::platform(*refusal);
    writer.add(inputs.video);

    const platform::AudioSettings audio;
    auto audioInput = [&writer, &audio](bool wanted) -> std::shared_ptr<platform::MediaWriterInput> {
        if (!wanted)
            return nullptr;
        auto input = writer.makeAudioInput(audio);
        input->setExpectsMediaDataInRealTime(true);
        if (!writer.canAdd(*input))
            return nullptr;
        writer.add(input);
        return input;
    };
    inputs.systemAudio = audioInput(options.systemAudio);
    inputs.microphone = audioInput(options.micAudio);
    return inputs;
}

std::optional<MediaError> ScreenRecorder::addOutputs(platform::CaptureStream &stream, const Options &options)
{
    auto handler = [this](const platform::CaptureStream &from, platform::SampleBufferRef buffer,
                          CaptureOutputType type) { didOutput(from, buffer, type); };
    const bool wanted[] = {true, options.systemAudio, options.micAudio};
    for (CaptureOutputType type : allOutputs) {
        if (!wanted[int(type)])
            continue;
        if (auto error = stream.addStreamOutput(type, m_q, handler))
            return error;
    }
    return std::nullopt;
}

void ScreenRecorder::undoStart(platform::CaptureStream *stream, platform::MediaWriter &writer,
                               const QString &path) const
{
    if (stream)
        removeOutputs(*stream);
    writer.cancelWriting();
    removeFile(path);
}

QCoro::Task<bool> ScreenRecorder::startStream(platform::CaptureFilter filter, platform::CaptureConfiguration config,
                                              Options options, QString outputPath, std::uint64_t sessionID)
{
    bool current = false;
    m_q.sync([&] { current = m_generation == sessionID && !m_stopRequested; });
    if (!current)
        throw RecordingStartError::cancelled();

    auto created = m_writers.create(outputPath, options.fileType);
    if (const auto *error = std::get_if<MediaError>(&created))
        throw RecordingStartError::platform(*error);
    const std::shared_ptr<platform::MediaWriter> writer = std::get<std::shared_ptr<platform::MediaWriter>>(created);

    Inputs inputs;
    try {
        inputs = makeInputs(*writer, options, config);
    } catch (...) {
        undoStart(nullptr, *writer, outputPath);
        throw;
    }

    std::weak_ptr<bool> alive = m_alive;
    auto stream = m_streams.create(filter, config,
                                   [this, alive](const platform::CaptureStream &from, std::optional<MediaError> error) {
                                       const void *identity = &from;
                                       const MediaError reported = error.value_or(MediaError{QStringLiteral("?")});
                                       m_scheduler.post([this, alive, identity, reported] {
                                           if (alive.lock())
                                               m_q.async([this, identity, reported] { streamStopped(identity, reported); });
                                       });
                                   });
    if (auto error = addOutputs(*stream, options)) {
        // Our writer has already made the file; a take that never began leaves none behind.
        undoStart(stream.get(), *writer, outputPath);
        throw RecordingStartError::platform(*error);
    }

    if (!writer->startWriting()) {
        undoStart(stream.get(), *writer, outputPath);
        throw RecordingStartError::platform(
            writer->error().value_or(MediaError{QStringLiteral("the movie file could not be started")}));
    }

    bool committed = false;
    m_q.sync([&] {
        if (m_generation != sessionID || m_stopRequested)
            return;
        m_writer = writer;
        m_inputs = inputs;
        m_outputPath = outputPath;
        m_frameInterval = config.minimumFrameInterval;
        m_sessionStarted = false;
        m_finished = false;
        m_paused = false;
        m_timeOffset = MediaTime::zero();
        m_pauseMark = MediaTime::invalid();
        m_recordedEnd = MediaTime::invalid();
        m_pictureEnd = MediaTime::invalid();
        m_systemAudioEnd = MediaTime::invalid();
        m_microphoneEnd = MediaTime::invalid();
        committed = true;
    });
    if (!committed) {
        undoStart(stream.get(), *writer, outputPath);
        throw RecordingStartError::cancelled();
    }

    auto startCall = [stream](platform::CaptureStream::Completion done) { stream->startCapture(std::move(done)); };
    if (auto error = co_await CaptureCall(m_scheduler, startCall, 0)) {
        undoStart(stream.get(), *writer, outputPath);
        m_q.sync([&] {
            if (m_generation == sessionID && m_writer == writer) {
                m_finished = true;
                releaseStream();
            }
        });
        throw RecordingStartError::platform(*error);
    }

    bool started = false;
    m_q.sync([&] {
        if (m_generation == sessionID && !m_stopRequested) {
            m_stream = stream;
            started = true;
        }
    });
    if (started)
        co_return true;

    auto stopCall = [stream](platform::CaptureStream::Completion done) { stream->stopCapture(std::move(done)); };
    co_await CaptureCall(m_scheduler, stopCall, captureStopLimitSeconds);
    undoStart(stream.get(), *writer, outputPath);
    m_q.async([this, sessionID] {
        if (m_generation == sessionID && !m_finished) {
            m_finished = true;
            releaseStream();
        }
    });
    Log::event(recordCategory, QStringLiteral("start aborted — stop/cancel arrived during startup"));
    co_return false;
}

void ScreenRecorder::releaseStream()
{
    if (m_stream)
        removeOutputs(*m_stream);
    m_stream.reset();
    m_writer.reset();
    m_inputs = {};
    m_outputPath.clear();
    // A stop whose writer was still finishing is superseded: it answers now, without a file.
    if (auto finishing = std::exchange(m_finishing, std::nullopt))
        complete(finishing->completion, std::nullopt);
}

bool ScreenRecorder::takeStop(std::uint64_t sessionID, std::shared_ptr<platform::CaptureStream> &stream)
{
    bool match = false;
    m_q.sync([&] {
        if (m_generation != sessionID)
            return;
        m_stopRequested = true;
        stream = m_stream;
        match = true;
    });
    return match;
}

void ScreenRecorder::afterCaptureStopped(const std::shared_ptr<platform::CaptureStream> &stream,
                                         std::function<void()> then)
{
    if (!stream) {
        then();
        return;
    }
    auto stopCall = [stream](platform::CaptureStream::Completion done) { stream->stopCapture(std::move(done)); };
    std::weak_ptr<bool> alive = m_alive;
    CaptureCall::run(m_scheduler, stopCall, captureStopLimitSeconds,
                     [alive, then = std::move(then)](std::optional<MediaError>) {
                         if (alive.lock())
                             then();
                     });
}

void ScreenRecorder::stop(std::uint64_t sessionID, StopCompletion completion)
{
    std::shared_ptr<platform::CaptureStream> stream;
    if (!takeStop(sessionID, stream)) {
        complete(std::move(completion), std::nullopt);
        return;
    }
    afterCaptureStopped(stream, [this, sessionID, completion = std::move(completion)] {
        m_q.async([this, sessionID, completion] { finalize(sessionID, completion); });
    });
}

void ScreenRecorder::finalize(std::uint64_t sessionID, StopCompletion completion)
{
    if (m_generation != sessionID) {
        complete(std::move(completion), std::nullopt);
        return;
    }
    if (m_finished || !m_writer) {
        releaseStream();
        complete(std::move(completion), std::nullopt);
        return;
    }
    m_finished = true;
    const std::shared_ptr<platform::MediaWriter> writer = m_writer;
    if (!m_sessionStarted) {
        writer->cancelWriting();
        removeFile(m_outputPath);
        releaseStream();
        Log::event(recordCategory, QStringLiteral("stopped before any frame — cancelled writer"));
        complete(std::move(completion), std::nullopt);
        return;
    }
    padSound();
    // A still screen sends no new pictures: the last one lasts to the take's end.
    if (m_recordedEnd.isValid())
        writer->endSession(m_recordedEnd - m_timeOffset);
    for (const auto &input : {m_inputs.video, m_inputs.systemAudio, m_inputs.microphone}) {
        if (input)
            input->markAsFinished();
    }
    m_finishing = Finishing{writer, m_outputPath, std::move(completion)};
    std::weak_ptr<platform::MediaWriter> weakWriter = writer;
    onMain([this, sessionID, weakWriter] {
        m_watchdog = m_scheduler.after(watchdogSeconds, [this, alive = std::weak_ptr<bool>(m_alive), sessionID, weakWriter] {
            if (auto w = weakWriter.lock(); w && alive.lock())
                m_q.async([this, sessionID, w] { writerFinished(sessionID, w, true); });
        });
    });
    writer->finishWriting([this, sessionID, weakWriter] {
        onMain([this, sessionID, weakWriter] {
            // A finished take leaves no timer behind.
            m_watchdog.cancel();
            if (auto w = weakWriter.lock())
                m_q.async([this, sessionID, w] { writerFinished(sessionID, w, false); });
        });
    });
}

void ScreenRecorder::writerFinished(std::uint64_t sessionID, const std::shared_ptr<platform::MediaWriter> &writer,
                                    bool watchdog)
{
    if (m_generation != sessionID || !m_finishing || m_finishing->writer != writer)
        return;
    Finishing finishing = std::move(*m_finishing);
    m_finishing.reset();
    const MediaWriterStatus status = writer->status();
    const bool completed = status == MediaWriterStatus::completed;
    if (!watchdog)
        Log::event(recordCategory, QStringLiteral("stopped status=%1").arg(int(status)));
    else if (!completed)
        // The writer may still complete the file; the session's discard moves it to the trash.
        Log::error(recordCategory, QStringLiteral("finalization timed out"));
    releaseStream();
    complete(std::move(finishing.completion), completed ? std::optional<QString>(finishing.path) : std::nullopt);
}

void ScreenRecorder::cancel(std::uint64_t sessionID, CancelCompletion completion)
{
    std::shared_ptr<platform::CaptureStream> stream;
    if (!takeStop(sessionID, stream)) {
        complete(std::move(completion));
        return;
    }
    afterCaptureStopped(stream, [this, sessionID, completion = std::move(completion)] {
        m_q.async([this, sessionID, completion] { cancelStep(sessionID, completion); });
    });
}

void ScreenRecorder::cancelStep(std::uint64_t sessionID, CancelCompletion completion)
{
    if (m_generation == sessionID) {
        m_finished = true;
        if (m_writer)
            m_writer->cancelWriting();
        removeFile(m_outputPath);
        releaseStream();
        Log::event(recordCategory, QStringLiteral("cancelled"));
    }
    complete(std::move(completion));
}

void ScreenRecorder::streamStopped(const void *stream, const MediaError &error)
{
    if (!m_stream || m_stream.get() != stream || m_finished || m_stopRequested)
        return;
    Log::error(recordCategory, QStringLiteral("stream stopped: ") + error.message);
    onMain([this, error] { onStopped(error); });
}

void ScreenRecorder::pause()
{
    m_q.async([this] {
        if (!m_sessionStarted || m_paused)
            return;
        m_paused = true;
        // A mark still set belongs to a gap no buffer has closed yet: both pauses are one gap.
        if (!m_pauseMark.isValid())
            m_pauseMark = m_recordedEnd.isValid() ? m_recordedEnd : m_lastVideoPTS;
        Log::event(recordCategory, QStringLiteral("pause"));
    });
}

void ScreenRecorder::resume()
{
    m_q.async([this] {
        if (!m_paused)
            return;
        m_paused = false;
        Log::event(recordCategory, QStringLiteral("resume"));
    });
}

void ScreenRecorder::didOutput(const platform::CaptureStream &stream, const platform::SampleBufferRef &buffer,
                               CaptureOutputType type)
{
    if (m_stream.get() != &stream || m_finished || !buffer->dataReady || !m_writer)
        return;
    if (type == CaptureOutputType::screen && buffer->frameStatus == platform::FrameStatus::idle) {
        holdPicture(*buffer);
        return;
    }
    if (type == CaptureOutputType::screen && buffer->frameStatus != platform::FrameStatus::complete)
        return;
    if (m_writer->status() == MediaWriterStatus::failed)
        return;
    const MediaTime pts = buffer->presentationTime;
    if (type == CaptureOutputType::screen) {
        if (!m_sessionStarted) {
            m_writer->startSession(pts);
            m_sessionStarted = true;
        }
        m_lastVideoPTS = pts;
    } else if (!m_sessionStarted) {
        return;
    }
    if (m_paused)
        return;
    const platform::SampleBufferRef out = retimed(buffer);
    if (!out)
        return;
    if (type != CaptureOutputType::screen)
        onLevel(type == CaptureOutputType::microphone, AudioRMS::level(*buffer));
    if (!write(out, type))
        return;
    noteEnd(type == CaptureOutputType::screen ? pts + m_frameInterval : buffer->end());
    if (type == CaptureOutputType::screen)
        notePictureEnd(pts + m_frameInterval);
    else
        (type == CaptureOutputType::audio ? m_systemAudioEnd : m_microphoneEnd) = out->end();
}

// Nothing to write, but the take goes on: after a pause the tick closes the gap as a written
// buffer would, so a still stretch after the resume stays in the movie.
void ScreenRecorder::holdPicture(const platform::SampleBuffer &idleTick)
{
    if (!m_sessionStarted || m_paused)
        return;
    closeGap(idleTick.presentationTime);
    noteEnd(idleTick.presentationTime + m_frameInterval);
    notePictureEnd(idleTick.presentationTime + m_frameInterval);
}

void ScreenRecorder::noteEnd(MediaTime end)
{
    if (end.isValid() && end > m_recordedEnd)
        m_recordedEnd = end;
}

void ScreenRecorder::notePictureEnd(MediaTime end)
{
    if (end.isValid() && end > m_pictureEnd)
        m_pictureEnd = end;
}

// A sound track whose source gave out before the picture's end (it never handed over its last
// sound, or none at all) ends in silence there. A shortfall under 50 ms is the stop's own spread
// (the last frame interval, the last fragment of sound, the clocks' jitter) and stays.
void ScreenRecorder::padSound()
{
    const MediaTime target = m_pictureEnd - m_timeOffset;
    if (!target.isValid())
        return;
    const MediaTime spread = MediaTime::fromRational(1, 20);
    for (const auto &[input, end] : {std::pair(m_inputs.systemAudio, m_systemAudioEnd), std::pair(m_inputs.microphone, m_microphoneEnd)}) {
        if (input && !(end.isValid() && end + spread >= target) && input->isReadyForMoreMediaData())
            input->append(silenceEndingAt(target));
    }
}

bool ScreenRecorder::write(const platform::SampleBufferRef &buffer, CaptureOutputType type)
{
    const std::shared_ptr<platform::MediaWriterInput> &input = type == CaptureOutputType::screen ? m_inputs.video
                                                               : type == CaptureOutputType::audio
                                                                   ? m_inputs.systemAudio
                                                                   : m_inputs.microphone;
    return input && input->isReadyForMoreMediaData() && input->append(buffer);
}

void ScreenRecorder::closeGap(MediaTime pts)
{
    if (!m_pauseMark.isValid())
        return;
    const MediaTime gap = pts - m_pauseMark;
    if (gap > MediaTime::zero())
        m_timeOffset += gap;
    m_pauseMark = MediaTime::invalid();
}

platform::SampleBufferRef ScreenRecorder::retimed(const platform::SampleBufferRef &buffer)
{
    closeGap(buffer->presentationTime);
    if (!(m_timeOffset > MediaTime::zero()))
        return buffer;
    auto copy = std::make_shared<platform::SampleBuffer>(*buffer);
    if (copy->presentationTime.isValid())
        copy->presentationTime -= m_timeOffset;
    return copy;
}

void ScreenRecorder::onMain(std::function<void()> fn)
{
    m_scheduler.post([alive = std::weak_ptr<bool>(m_alive), fn = std::move(fn)] {
        if (alive.lock())
            fn();
    });
}

void ScreenRecorder::complete(StopCompletion completion, std::optional<QString> path)
{
    m_scheduler.post([completion = std::move(completion), path] { completion(path); });
}

void ScreenRecorder::complete(CancelCompletion completion)
{
    m_scheduler.post([completion = std::move(completion)] { completion(); });
}

} // namespace tavrix
