#include "DAVev/Screenshot/VideoEditor/ReaderWriterExport.h"

#include "DAVev/Core/Log.h"
#include "DAVev/Screenshot/VideoEditor/ExportEncoding.h"
#include "DAVev/Screenshot/VideoEditor/ExportError.h"
#include "DAVev/Screenshot/VideoEditor/FrameSize.h"
#include "Platform/Media/FFmpegMovieAssets.h"
#include "Platform/Media/FFmpegMovieExport.h"

namespace tavrix {

ReaderWriterExport::ReaderWriterExport(platform::Scheduler &scheduler)
    : m_queue(QStringLiteral("me.melnor.tavrix.export.0"), scheduler)
{
}

QCoro::Task<std::optional<QString>> ReaderWriterExport::run(ExportJob job)
{
    // Named, not a temporary in the co_await: GCC 12 destroys such temporaries twice.
    std::function<std::optional<QString>()> work = [job = std::move(job)] { return runNow(job); };
    std::optional<QString> failure = co_await m_queue.result<std::optional<QString>>(std::move(work));
    co_return failure;
}

std::optional<QString> ReaderWriterExport::runNow(const ExportJob &job)
{
    const platform::MovieInfoResult loaded = platform::FFmpegMovieAssets::read(job.sourcePath);
    if (const auto *error = std::get_if<platform::MediaError>(&loaded))
        return error->message;
    const platform::MovieInfo &info = std::get<platform::MovieInfo>(loaded);
    if (info.videoTracks.empty())
        return description(ExportError::trackWriteFailed);
    const platform::VideoTrackInfo &video = info.videoTracks.front();
    // Composed frames would have to be turned upright first; recordings are never turned.
    if (job.composition && video.quarterTurns != 0)
        return QStringLiteral("Annotations cannot yet be burnt into a turned movie; save it without them.");
    const ExportVideoEncoding encoding =
        ExportEncoding::video(QSizeF(video.width, video.height), ExportEncoding::frameRate(video));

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
    const platform::MovieExportResult result = platform::FFmpegMovieExport::run(spec);
    if (result.failure)
        return result.failure;
    Log::event(QStringLiteral("record"), QStringLiteral("export wrote %1 audio track(s) from %2 source(s)")
                                             .arg(result.audioTracksWritten)
                                             .arg(result.audioSources));
    return std::nullopt;
}

} // namespace tavrix
