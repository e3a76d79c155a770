#include "Platform/Media/FFmpegFrameGrabber.h"

#include "Platform/Media/FFmpegStill.h"

namespace tavrix::platform {

FFmpegFrameGrabber::FFmpegFrameGrabber(Scheduler &scheduler)
    : m_queue(QStringLiteral("me.melnor.tavrix.editor.frames"), scheduler)
{
}

QCoro::Task<std::optional<QImage>> FFmpegFrameGrabber::grab(QString path, FrameRequest request)
{
    // Named, not a temporary in the co_await: GCC 12 destroys such temporaries twice.
    std::function<std::optional<QImage>()> work = [path, request] { return grabNow(path, request); };
    std::optional<QImage> image = co_await m_queue.result<std::optional<QImage>>(std::move(work));
    co_return image;
}

std::optional<QImage> FFmpegFrameGrabber::grabNow(const QString &path, const FrameRequest &request)
{
    int opened = 0;
    const InputHandle format = openInput(path.toLocal8Bit(), &opened);
    if (!format)
        return std::nullopt;
    const int streamIndex = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (streamIndex < 0)
        return std::nullopt;
    const AVStream *stream = format->streams[streamIndex];
    const CodecHandle decoder = openDecoder(stream);
    if (!decoder)
        return std::nullopt;

    const FrameHandle frame = seekFrame(format.get(), decoder.get(), streamIndex,
                                        {request.seconds, request.toleranceBefore, request.toleranceAfter});
    if (!frame)
        return std::nullopt;

    const QImage image = uprightImage(frame.get(), uprightTurn(stream), request.maximumSize);
    if (image.isNull())
        return std::nullopt;
    return image;
}

} // namespace tavrix::platform
