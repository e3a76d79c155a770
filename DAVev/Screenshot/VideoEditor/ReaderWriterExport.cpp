#include "DAVev/Screenshot/VideoEditor/ReaderWriterExport.h"

#include "DAVev/Core/Log.h"
#include "DAVev/Screenshot/VideoEditor/ExportEncoding.h"
#include "DAVev/Screenshot/VideoEditor/TrackPumps.h"
#include "Platform/Media/MediaStack.h"

#include <cmath>
#include <coroutine>
#include <mutex>

namespace tavrix {

namespace {

// One export's reader, writer and pumps.
class ExportRun {
public:
    explicit ExportRun(ExportJob job) : m_job(std::move(job)) {}

    ~ExportRun()
    {
        // The writer first: it may still wake the pumps' queues.
        m_writer.reset();
        m_pumps.reset();
    }

    // Off the main thread: opens the source's outputs and the file's tracks, then starts
    // pumping; `completion` runs once, on whichever thread ends the export.
    void start(TrackPumps::Completion completion)
    {
        if (std::optional<QString> failure = build()) {
            completion(failure);
            return;
        }
        std::lock_guard lock(m_cancelling);
        if (m_cancelled) {
            completion(QStringLiteral("The export was cancelled."));
            return;
        }
        m_pumps = std::make_unique<TrackPumps>(*m_reader, *m_writer, std::move(m_pairs));
        m_pumps->start(platform::MediaTime::zero(), std::move(completion));
    }

    // From the main thread, at any point of the run.
    void cancel()
    {
        std::lock_guard lock(m_cancelling);
        m_cancelled = true;
        if (m_pumps)
            m_pumps->cancel();
    }

    int audioPairs() const { return m_audioPairs; }
    int audioSources() const { return m_reader ? m_reader->audioTrackCount() : 0; }

private:
    std::optional<QString> build()
    {
        auto stack = platform::MediaStack::loaded();
        if (const auto *failed = std::get_if<platform::MediaError>(&stack))
            return failed->message;
        platform::MediaStack &media = *std::get<platform::MediaStack *>(stack);
        platform::MediaError error;
        m_reader = media.openReader(m_job.sourcePath, {m_job.range.start, m_job.range.end}, &error);
        if (!m_reader)
            return error.message;
        auto made = media.createWriter(m_job.outputPath, m_job.fileType, {});
        if (const auto *failed = std::get_if<platform::MediaError>(&made))
            return failed->message;
        m_writer = std::get<std::shared_ptr<platform::MediaWriter>>(std::move(made));
        m_writer->setShouldOptimizeForNetworkUse(true);
        if (std::optional<QString> failure = addVideo())
            return failure;
        return m_job.passThroughAudio ? addCopiedSound() : addMixedSound();
    }

    // Composed frames are turned upright first and written unturned; plain frames keep the
    // stored size and the source's turn.
    std::optional<QString> addVideo()
    {
        const bool composed = m_job.composition != nullptr;
        platform::MovieSpanReader::PictureOptions options{composed, {}};
        if (composed)
            options.compose = [composition = m_job.composition](platform::YuvPicture &picture) { composition->apply(picture); };
        platform::MediaError error;
        const auto pictures = m_reader->pictureOutput(std::move(options), &error);
        if (!pictures)
            return error.message;
        QSizeF size(m_job.video.width, m_job.video.height);
        if (composed && m_job.video.quarterTurns % 2 != 0)
            size.transpose();
        const float rate = ExportEncoding::frameRate(m_job.video);
        const ExportVideoEncoding encoding = ExportEncoding::video(size, rate);
        platform::VideoSettings settings{encoding.width, encoding.height, std::max(1, int(std::lround(rate))),
                                         encoding.averageBitRate, ExportEncoding::videoPreset,
                                         composed ? 0 : m_job.video.quarterTurns, pictures->timescale};
        return addPair(pictures->output, m_writer->makeVideoInput(settings));
    }

    std::optional<QString> addMixedSound()
    {
        if (m_reader->audioTrackCount() == 0)
            return std::nullopt;
        platform::MediaError error;
        std::shared_ptr<platform::MovieReaderOutput> mixed = m_reader->mixOutput(m_job.sampleRate, &error);
        if (!mixed)
            return error.message;
        ++m_audioPairs;
        return addPair(mixed, m_writer->makeAudioInput({2, m_job.sampleRate, ExportEncoding::audioBitRate}));
    }

    std::optional<QString> addCopiedSound()
    {
        for (int track = 0; track < m_reader->audioTrackCount(); ++track) {
            platform::MediaError error;
            const auto packets = m_reader->passThroughOutput(track, &error);
            if (!packets)
                return error.message;
            ++m_audioPairs;
            if (std::optional<QString> failure = addPair(packets->output, m_writer->makePassThroughInput(packets->format)))
                return failure;
        }
        return std::nullopt;
    }

    std::optional<QString> addPair(std::shared_ptr<platform::MovieReaderOutput> output,
                                   std::shared_ptr<platform::MediaWriterInput> input)
    {
        if (std::optional<platform::MediaError> refusal = m_writer->refusalToAdd(*input))
            return refusal->message;
        input->setExpectsMediaDataInRealTime(false);
        m_writer->add(input);
        m_pairs.push_back({std::move(output), std::move(input)});
        return std::nullopt;
    }

    const ExportJob m_job;
    std::unique_ptr<platform::MovieSpanReader> m_reader;
    std::shared_ptr<platform::MediaWriter> m_writer;
    std::vector<TrackPair> m_pairs;
    int m_audioPairs = 0;
    std::mutex m_cancelling;
    bool m_cancelled = false;
    std::unique_ptr<TrackPumps> m_pumps;
};

// Starts the run on `queue` and resumes the awaiting task on the main thread with its outcome.
class ExportCompletion {
public:
    ExportCompletion(ExportRun &run, platform::SerialQueue &queue, platform::Scheduler &scheduler)
        : m_run(run), m_queue(queue), m_scheduler(scheduler)
    {
    }
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        m_queue.async([this, handle] {
            m_run.start([this, handle](std::optional<QString> failure) {
                m_scheduler.post([this, handle, failure = std::move(failure)]() mutable {
                    m_failure = std::move(failure);
                    handle.resume();
                });
            });
        });
    }
    std::optional<QString> await_resume() { return std::move(m_failure); }

private:
    ExportRun &m_run;
    platform::SerialQueue &m_queue;
    platform::Scheduler &m_scheduler;
    std::optional<QString> m_failure;
};

} // namespace

void ReaderWriterExport::cancelAll()
{
    for (const auto &[number, cancel] : m_running)
        cancel();
}

ReaderWriterExport::ReaderWriterExport(platform::Scheduler &scheduler) : m_scheduler(scheduler) {}

QCoro::Task<std::optional<QString>> ReaderWriterExport::run(ExportJob job)
{
    ExportRun exportRun(std::move(job));
    const std::uint64_t number = ++m_lastRun;
    m_running.emplace(number, [&exportRun] { exportRun.cancel(); });
    // Opening the source and the encoders takes a while: not on the main thread.
    platform::SerialQueue building(TrackPumps::queueName(0));
    // Named, not a temporary in the co_await: GCC 12 destroys such temporaries twice.
    ExportCompletion completion(exportRun, building, m_scheduler);
    const std::optional<QString> failure = co_await completion;
    m_running.erase(number);
    if (failure)
        co_return failure;
    Log::event(QStringLiteral("record"), QStringLiteral("export wrote %1 audio track(s) from %2 source(s)")
                                             .arg(exportRun.audioPairs())
                                             .arg(exportRun.audioSources()));
    co_return std::nullopt;
}

} // namespace tavrix
