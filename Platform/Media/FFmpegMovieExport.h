#pragma once

#include "Platform/Media/MediaWriter.h"
#include "Platform/Media/YuvPicture.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace tavrix::platform {

// One span of a movie re-encoded into a new file (created exclusively, 0600): H.264 at
// `width` × `height` (even, the picture's top-left) and an average `videoBitRate`, each kept
// frame composed first when `compose` is set (the source's rotation is kept only without it);
// the sound tracks copied as stored, or decoded, mixed into stereo at the first track's rate
// and encoded as AAC at 192 kbit/s. Times are exact: a frame is kept when its display interval
// overlaps [start, end) and starts at max(its time, start) − start; the last kept frame ends
// at end − start. No end: to the last sample.
struct MovieExportSpec {
    static constexpr const char *preset = "veryfast";
    static constexpr int audioBitRate = 192'000;

    QString sourcePath;
    QString outputPath;
    MediaFileType fileType = MediaFileType::mov;
    std::int64_t start600 = 0;
    std::optional<std::int64_t> end600;
    int width = 0;
    int height = 0;
    std::int64_t videoBitRate = 0;
    std::function<void(YuvPicture &)> compose;
    bool passThroughAudio = false;
};

struct MovieExportResult {
    std::optional<QString> failure;
    int audioTracksWritten = 0;
    int audioSources = 0;
};

class FFmpegMovieExport {
public:
    // Runs on the calling thread.
    static MovieExportResult run(const MovieExportSpec &spec);
};

} // namespace tavrix::platform
