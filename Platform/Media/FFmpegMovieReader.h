#pragma once

#include "Platform/Media/MediaError.h"
#include "Platform/Media/MediaWriter.h"
#include "Platform/Media/MovieReader.h"
#include "Platform/Media/YuvPicture.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tavrix::platform {

// A span of a movie in ticks of 1/600 s; no end: to the last sample.
struct MovieSpan {
    std::int64_t start600 = 0;
    std::optional<std::int64_t> end600;
};

// Reads one span of a movie file with FFmpeg. Every output demuxes the file through a format
// context of its own with the other streams discarded, so no output waits for another's packets.
// Times come out counted from the span's start, rescaled exactly from each stream's time base:
// a picture is kept when its display interval overlaps [start, end) and starts at
// max(its time, start) − start, the last kept one ending at end − start; the mixed sound holds
// exactly the span's samples; stored packets starting inside the span keep their times, shifted.
// A file that ends before the samples its index lists fails the reading.
class FFmpegMovieReader final : public MovieReader {
public:
    // Null, with `error` saying why, when the file cannot be read.
    static std::unique_ptr<FFmpegMovieReader> open(const QString &path, MovieSpan span, MediaError *error);
    ~FFmpegMovieReader() override;

    FFmpegMovieReader(const FFmpegMovieReader &) = delete;
    FFmpegMovieReader &operator=(const FFmpegMovieReader &) = delete;

    int audioTrackCount() const { return int(m_audioStreams.size()); }

    struct PictureOptions {
        // Turned as the track's display matrix asks, so the pictures stand upright.
        bool upright = false;
        // Called on every kept picture, on the thread that reads the output.
        std::function<void(YuvPicture &)> compose;
    };
    struct Pictures {
        std::shared_ptr<MovieReaderOutput> output;
        // Ticks per second of the pictures' times.
        int timescale = 0;
    };
    // The first video track's pictures, yuv420p as decoded (another format converted once).
    std::optional<Pictures> pictureOutput(PictureOptions options, MediaError *error);
    // Every sound track decoded, resampled to interleaved float stereo at `sampleRate` and summed
    // sample-aligned by their times.
    std::shared_ptr<MovieReaderOutput> mixOutput(int sampleRate, MediaError *error);
    struct Packets {
        std::shared_ptr<MovieReaderOutput> output;
        StreamFormat format;
    };
    // The stored packets of sound track number `track` (0 is the first).
    std::optional<Packets> passThroughOutput(int track, MediaError *error);

    bool startReading() override;
    void cancelReading() override;
    MovieReaderStatus status() const override;
    std::optional<MediaError> error() const override;

    struct Shared;
    class Output;

private:
    FFmpegMovieReader(std::shared_ptr<Shared> shared, std::vector<int> audioStreams);
    template <typename Made>
    std::shared_ptr<Made> added(std::shared_ptr<Made> output, const std::optional<QString> &failure, MediaError *error);

    std::shared_ptr<Shared> m_shared;
    std::vector<int> m_audioStreams;
    std::vector<std::shared_ptr<Output>> m_outputs;
};

} // namespace tavrix::platform
