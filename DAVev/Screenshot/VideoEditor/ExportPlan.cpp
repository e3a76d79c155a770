#include "DAVev/Screenshot/VideoEditor/ExportPlan.h"

#include "DAVev/Core/Log.h"
#include "DAVev/Screenshot/CaptureFile.h"
#include "DAVev/Screenshot/VideoEditor/ExportEncoding.h"
#include "DAVev/Screenshot/VideoEditor/ExportError.h"
#include "DAVev/Screenshot/VideoEditor/FrameSize.h"
#include "DAVev/Screenshot/VideoEditor/VideoAnnotationRenderer.h"
#include "Platform/Files/AtomicFile.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QUuid>

#include <algorithm>
#include <cmath>

#include <unistd.h>

namespace tavrix {

namespace {

// A hidden name beside the destination that nothing else uses; the writer creates it
// exclusively.
QString partialPathFor(const QString &destination)
{
    const QFileInfo info(destination);
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QLatin1Char('.') +
           QUuid::createUuid().toString(QUuid::Id128).left(12) + QStringLiteral(".partial");
}

} // namespace

ExportPlan::ExportPlan(platform::MovieAssets &assets, ExportPipeline &pipeline) : m_assets(assets), m_pipeline(pipeline) {}

ExportPlan::Split ExportPlan::split(const std::vector<VideoAnnotation> &annotations)
{
    Split split;
    for (const VideoAnnotation &annotation : annotations)
        (annotation.kind == VideoAnnotation::Kind::mosaic ? split.mosaics : split.others).push_back(annotation);
    return split;
}

QString ExportPlan::pixelLogLine(const std::vector<VideoAnnotation> &annotations, QSize pixelSize)
{
    QStringList perAnnotation;
    for (const VideoAnnotation &annotation : annotations) {
        QStringList points;
        for (const QPointF &point : annotation.points)
            points << QString::asprintf("%.3f,%.3f", point.x(), point.y());
        perAnnotation << points.join(QLatin1Char(' '));
    }
    return QStringLiteral("export pixel=%1x%2 annos=%3 pts=%4")
        .arg(pixelSize.width())
        .arg(pixelSize.height())
        .arg(annotations.size())
        .arg(perAnnotation.join(QStringLiteral(" | ")));
}

QCoro::Task<ExportPlan::Result> ExportPlan::run(Request request)
{
    const QString folder = QFileInfo(request.destination).absolutePath();
    if (auto error = platform::AtomicFile::ensureFolder(folder))
        co_return fail(*error, {});
    const QString partial = partialPathFor(request.destination);
    // Made outside the co_await: GCC 12 destroys temporaries of a co_await twice.
    QCoro::Task<Result> writing = write(std::move(request), partial);
    Result result = co_await std::move(writing);
    co_return result;
}

QCoro::Task<ExportPlan::Result> ExportPlan::write(Request request, QString partial)
{
    QCoro::Task<platform::MovieInfoResult> loading = m_assets.load(request.sourcePath);
    const platform::MovieInfoResult loaded = co_await std::move(loading);
    if (const auto *error = std::get_if<platform::MediaError>(&loaded))
        co_return fail(error->message, partial);
    const platform::MovieInfo &info = std::get<platform::MovieInfo>(loaded);
    if (info.videoTracks.empty())
        co_return fail(description(ExportError::trackWriteFailed), partial);

    const std::optional<platform::AudioTrackInfo> firstSound =
        info.audioTracks.empty() ? std::nullopt : std::optional(info.audioTracks.front());
    ExportJob job{request.sourcePath,
                  partial,
                  request.fileType,
                  request.range.clampedTo(info.duration),
                  nullptr,
                  info.audioTracks.size() >= 2 && request.separateAudioTracks,
                  ExportEncoding::sampleRate(firstSound),
                  info.videoTracks.front()};
    if (!request.annotations.empty()) {
        const Split parts = split(request.annotations);
        const QSize pixelSize = displayedPixelSize(info);
        const std::optional<QImage> overlay =
            parts.others.empty() ? std::nullopt : VideoAnnotationRenderer::overlayImage(parts.others, QSizeF(pixelSize));
        Log::event(QStringLiteral("videoedit"), pixelLogLine(request.annotations, pixelSize));
        if (overlay || !parts.mosaics.empty()) {
            std::optional<FrameComposition> composition = FrameComposition::create(overlay, parts.mosaics, pixelSize);
            if (!composition)
                co_return fail(CompositionError::description(), partial);
            job.composition = std::make_shared<const FrameComposition>(std::move(*composition));
        }
    }

    const std::optional<double> pictureSeconds = expectedPictureSeconds(job.range, info);
    QCoro::Task<std::optional<QString>> exporting = m_pipeline.run(std::move(job));
    const std::optional<QString> failure = co_await std::move(exporting);
    if (failure)
        co_return fail(*failure, partial);
    // Only a movie that plays whole counts as saved: the owner deletes the take after it.
    QCoro::Task<std::optional<QString>> checking = faultOfWritten(partial, pictureSeconds);
    if (const std::optional<QString> fault = co_await std::move(checking))
        co_return fail(*fault, partial);
    const CaptureFile::Result placed =
        CaptureFile::placeNew(partial, QFileInfo(request.destination).absolutePath(), QFileInfo(request.destination).fileName());
    if (const auto *notPlaced = std::get_if<CaptureFile::Failed>(&placed))
        co_return fail(notPlaced->reason, partial);
    co_return Saved{std::get<CaptureFile::Written>(placed).path};
}

std::optional<double> ExportPlan::expectedPictureSeconds(const ExportRange &range, const platform::MovieInfo &take)
{
    const std::optional<double> taken = take.videoTracks.empty() ? std::nullopt : take.videoTracks.front().seconds;
    if (!taken)
        return std::nullopt;
    const double start = double(range.start) / ExportRange::timescale;
    const double end = range.end ? std::min(double(*range.end) / ExportRange::timescale, *taken) : *taken;
    return std::max(end - start, 0.0);
}

QCoro::Task<std::optional<QString>> ExportPlan::faultOfWritten(QString path, std::optional<double> pictureSeconds)
{
    // A frame or two of slack: the last picture shows until the span's end.
    constexpr double slack = 0.25;
    QCoro::Task<platform::MovieInfoResult> reading = m_assets.load(path);
    const platform::MovieInfoResult read = co_await std::move(reading);
    if (const auto *error = std::get_if<platform::MediaError>(&read))
        co_return QStringLiteral("The saved movie cannot be read back: %1").arg(error->message);
    const platform::MovieInfo &written = std::get<platform::MovieInfo>(read);
    if (written.videoTracks.empty())
        co_return QStringLiteral("The saved movie holds no picture.");
    const std::optional<double> seconds = written.videoTracks.front().seconds;
    if (pictureSeconds && (!seconds || std::abs(*seconds - *pictureSeconds) > slack))
        co_return QStringLiteral("The saved movie's picture lasts %1 s instead of %2 s.")
            .arg(QString::number(seconds.value_or(0), 'f', 2), QString::number(*pictureSeconds, 'f', 2));
    co_return std::nullopt;
}

ExportPlan::Failed ExportPlan::fail(const QString &reason, const QString &partial)
{
    Log::error(QStringLiteral("record"), QStringLiteral("export failed: ") + reason);
    if (!partial.isEmpty())
        ::unlink(QFile::encodeName(partial).constData());
    return {reason};
}

} // namespace tavrix
