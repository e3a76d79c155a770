#pragma once

#include "Platform/Media/MediaWriter.h"
#include "Platform/Media/MovieSpanReader.h"

#include <QString>

#include <functional>
#include <memory>
#include <variant>

namespace tavrix::platform {

class CameraSource;
class FrameGrabber;
class MovieAssets;
class MoviePlayer;
class Scheduler;
class SoundOutput;

// FFmpeg with libavdevice and their codecs live in a module of their own (libtavrix-media.so
// beside the executable), opened by the first take, camera picture or movie: a process that
// never records nor edits maps none of them. The module's one entry point gives this stack.
class MediaStack {
public:
    // One line about something the user does not see (a skipped timestamp, a silent track).
    using Notice = std::function<void(const QString &line)>;

    virtual ~MediaStack() = default;

    virtual MediaWriterResult createWriter(const QString &path, MediaFileType fileType, Notice notice) = 0;
    // Null, with `error` saying why, when the file cannot be read.
    virtual std::unique_ptr<MovieSpanReader> openReader(const QString &path, MovieSpan span, MediaError *error) = 0;
    // The first video capture device of /dev, chosen anew at each start.
    virtual std::unique_ptr<CameraSource> makeCamera(Scheduler &scheduler) = 0;
    virtual std::unique_ptr<MovieAssets> makeMovieAssets(Scheduler &scheduler) = 0;
    virtual std::unique_ptr<FrameGrabber> makeFrameGrabber(Scheduler &scheduler) = 0;
    virtual std::unique_ptr<MoviePlayer> makePlayer(const QString &path, Scheduler &scheduler, std::unique_ptr<SoundOutput> sound,
                                                     Notice notice) = 0;

    // The module's stack, the module opened by the first call; or why there is none. Safe from
    // any thread.
    static std::variant<MediaStack *, MediaError> loaded();
};

// The module's entry point.
using MediaStackEntry = MediaStack *(*)();
inline constexpr char mediaModuleFile[] = "libtavrix-media.so";
inline constexpr char mediaStackSymbol[] = "tavrix_media_stack";

} // namespace tavrix::platform
