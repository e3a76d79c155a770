#pragma once

#include "Platform/Media/MediaWriter.h"
#include "Platform/Media/YuvPicture.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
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
    // Called on the video pump's thread only.
    std::function<void(YuvPicture &)> compose;
    bool passThroughAudio = false;
};

struct MovieExportResult {
    std::optional<QString> failure;
    int audioTracksWritten = 0;
    int audioSources = 0;
};

// Runs one export as one pump per written track, each on a queue of its own named
// "me.melnor.tavrix.export." and its number: the video 0, the sound 1, 2 … in track order (one
// when mixed). Every pump reads the source through a format context of its own with the other
// streams discarded, so none waits for another's packets; the file interleaves what they write.
// The first failure stops every pump and abandons the file. The queues live as long as this.
class FFmpegMovieExport {
public:
    using Completion = std::function<void(MovieExportResult)>;

    explicit FFmpegMovieExport(MovieExportSpec spec);
    // Stops the pumps and waits for their threads.
    ~FFmpegMovieExport();

    FFmpegMovieExport(const FFmpegMovieExport &) = delete;
    FFmpegMovieExport &operator=(const FFmpegMovieExport &) = delete;

    // Builds the file on queue 0, then pumps; `completion` runs once, on the last pump's thread,
    // after the file is finished or abandoned. Call once.
    void start(Completion completion);

    class Run;

private:
    std::unique_ptr<Run> m_run;
};

} // namespace tavrix::platform
