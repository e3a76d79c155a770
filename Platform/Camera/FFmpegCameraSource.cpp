#include "Platform/Camera/FFmpegCameraSource.h"

#include "Platform/Camera/LatestFrame.h"
#include "Platform/Camera/VideoCaptureNodes.h"

#include <QFile>

namespace tavrix::platform {

namespace {

QByteArray sizeOption(const QSize &size)
{
    return QByteArray::number(size.width()) + 'x' + QByteArray::number(size.height());
}

// Reads one start's input until its run is over; the reason when it failed.
std::optional<QString> readCamera(const FFmpegCameraSource::InputChooser &chooser, const QSize &mode,
                                  const std::shared_ptr<FFmpegCameraSource::Shared> &shared, quint64 run,
                                  const std::shared_ptr<LatestFrame> &latest)
{
    const auto chosen = chooser(mode);
    if (const QString *reason = std::get_if<QString>(&chosen))
        return *reason;
    FFmpegCameraReader reader;
    if (auto failure = reader.open(std::get<FFmpegCameraInput>(chosen), [shared, run] { return shared->run == run; }))
        return shared->run == run ? failure : std::nullopt;
    const auto frameSize = [shared] {
        std::lock_guard lock(shared->mutex);
        return shared->frameSize;
    };
    return reader.read(frameSize, [latest](QImage frame) { latest->put(std::move(frame)); });
}

} // namespace

FFmpegCameraSource::InputChooser FFmpegCameraSource::videoDevices(const QString &folder)
{
    return [folder](const QSize &mode) -> std::variant<FFmpegCameraInput, QString> {
        const VideoCaptureNodes nodes = VideoCaptureNodes::scan(folder);
        if (!nodes.first)
            return nodes.refused ? QStringLiteral("the video devices in %1 may not be opened").arg(folder)
                                 : QStringLiteral("no video capture device in %1").arg(folder);
        return FFmpegCameraInput{
            .format = "video4linux2",
            .url = QFile::encodeName(*nodes.first),
            .options = {{"video_size", sizeOption(mode)}, {"framerate", QByteArray::number(framesPerSecond)}},
        };
    };
}

FFmpegCameraSource::InputChooser FFmpegCameraSource::lavfi(const QByteArray &graph)
{
    return [graph](const QSize &) -> std::variant<FFmpegCameraInput, QString> {
        return FFmpegCameraInput{.format = "lavfi", .url = graph, .options = {}};
    };
}

FFmpegCameraSource::FFmpegCameraSource(Scheduler &scheduler, InputChooser chooser)
    : m_scheduler(scheduler), m_chooser(std::move(chooser)), m_queue(QStringLiteral("me.melnor.tavrix.camera"), scheduler)
{
}

FFmpegCameraSource::~FFmpegCameraSource()
{
    stop();
}

void FFmpegCameraSource::start(const QSize &mode, const QSize &frameSize, FrameHandler frame, FailureHandler failed)
{
    stop();
    setFrameSize(frameSize);
    const quint64 run = ++m_shared->run;
    m_latest = LatestFrame::make(m_scheduler, std::move(frame));
    m_runToken = std::make_shared<int>(0);
    m_queue.async([chooser = m_chooser, mode, shared = m_shared, run, latest = m_latest, scheduler = &m_scheduler,
                   token = std::weak_ptr<int>(m_runToken), failed = std::move(failed)] {
        const std::optional<QString> failure = readCamera(chooser, mode, shared, run, latest);
        if (failure)
            scheduler->post([token, failed, reason = *failure] {
                if (!token.expired())
                    failed(reason);
            });
    });
}

void FFmpegCameraSource::setFrameSize(const QSize &frameSize)
{
    std::lock_guard lock(m_shared->mutex);
    m_shared->frameSize = frameSize;
}

void FFmpegCameraSource::stop(std::function<void()> closed)
{
    ++m_shared->run;
    if (m_latest)
        m_latest->close();
    m_latest.reset();
    m_runToken.reset();
    if (closed)
        m_queue.async([scheduler = &m_scheduler, closed = std::move(closed)] { scheduler->post(closed); });
}

} // namespace tavrix::platform
