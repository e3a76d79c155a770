#include "DAVev/Screenshot/VideoEditor/ReaderWriterExport.h"

#include "DAVev/Core/Log.h"
#include "DAVev/Screenshot/VideoEditor/ExportEncoding.h"
#include "Platform/Media/FFmpegMovieExport.h"

#include <coroutine>

namespace tavrix {

namespace {

// Resumes the awaiting task on the main thread with the export's result.
class ExportCompletion {
public:
    ExportCompletion(platform::FFmpegMovieExport &movieExport, platform::Scheduler &scheduler)
        : m_export(movieExport), m_scheduler(scheduler)
    {
    }
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        m_export.start([this, handle](platform::MovieExportResult result) {
            m_scheduler.post([this, handle, result = std::move(result)]() mutable {
                m_result = std::move(result);
                handle.resume();
            });
        });
    }
    platform::MovieExportResult await_resume() { return std::move(m_result); }

private:
    platform::FFmpegMovieExport &m_export;
    platform::Scheduler &m_scheduler;
    platform::MovieExportResult m_result;
};

} // namespace

ReaderWriterExport::ReaderWriterExport(platform::Scheduler &scheduler) : m_scheduler(scheduler) {}

QCoro::Task<std::optional<QString>> ReaderWriterExport::run(ExportJob job)
{
    // Composed frames would have to be turned upright first; recordings are never turned.
    if (job.composition && job.video.quarterTurns != 0)
        co_return QStringLiteral("Annotations cannot yet be burnt into a turned movie; save it without them.");
    const ExportVideoEncoding encoding =
        ExportEncoding::video(QSizeF(job.video.width, job.video.height), ExportEncoding::frameRate(job.video));

    platform::MovieExportSpec spec;
    spec.sourcePath = job.sourcePath;
    spec.outputPath = job.outputPath;
    spec.fileType = job.fileType;
    spec.start600 = job.range.start;
    spec.end600 = job.range.end;
    spec.width = encoding.width;
    spec.height = encoding.height;
    spec.videoBitRate = encoding.averageBitRate;
    if (job.composition)
        spec.compose = [composition = job.composition](platform::YuvPicture &picture) { composition->apply(picture); };
    spec.passThroughAudio = job.passThroughAudio;
    platform::FFmpegMovieExport movieExport(std::move(spec));
    // Named, not a temporary in the co_await: GCC 12 destroys such temporaries twice.
    ExportCompletion completion(movieExport, m_scheduler);
    const platform::MovieExportResult result = co_await completion;
    if (result.failure)
        co_return result.failure;
    Log::event(QStringLiteral("record"), QStringLiteral("export wrote %1 audio track(s) from %2 source(s)")
                                             .arg(result.audioTracksWritten)
                                             .arg(result.audioSources));
    co_return std::nullopt;
}

} // namespace tavrix
