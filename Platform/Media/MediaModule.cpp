// Built into libtavrix-media.so, never into the application (see MediaStack.h).
#include "Platform/Camera/FFmpegCameraSource.h"
#include "Platform/Media/FFmpegFrameGrabber.h"
#include "Platform/Media/FFmpegMediaWriter.h"
#include "Platform/Media/FFmpegMovieAssets.h"
#include "Platform/Media/FFmpegMoviePlayer.h"
#include "Platform/Media/FFmpegMovieReader.h"
#include "Platform/Media/MediaStack.h"

namespace tavrix::platform {

namespace {

class FFmpegMediaStack final : public MediaStack {
public:
    MediaWriterResult createWriter(const QString &path, MediaFileType fileType, Notice notice) override
    {
        return FFmpegMediaWriter::create(path, fileType, std::move(notice));
    }

    std::unique_ptr<MovieSpanReader> openReader(const QString &path, MovieSpan span, MediaError *error) override
    {
        return FFmpegMovieReader::open(path, span, error);
    }

    std::unique_ptr<CameraSource> makeCamera(Scheduler &scheduler) override
    {
        return std::make_unique<FFmpegCameraSource>(scheduler, FFmpegCameraSource::videoDevices());
    }

    std::unique_ptr<MovieAssets> makeMovieAssets(Scheduler &scheduler) override { return std::make_unique<FFmpegMovieAssets>(scheduler); }

    std::unique_ptr<FrameGrabber> makeFrameGrabber(Scheduler &scheduler) override { return std::make_unique<FFmpegFrameGrabber>(scheduler); }

    std::unique_ptr<MoviePlayer> makePlayer(const QString &path, Scheduler &scheduler, std::unique_ptr<SoundOutput> sound,
                                            Notice notice) override
    {
        auto player = std::make_unique<FFmpegMoviePlayer>(path, scheduler, std::move(sound));
        player->onNotice = std::move(notice);
        return player;
    }
};

} // namespace

} // namespace tavrix::platform

extern "C" __attribute__((visibility("default"))) tavrix::platform::MediaStack *tavrix_media_stack()
{
    static tavrix::platform::FFmpegMediaStack stack;
    return &stack;
}
