#pragma once

#include "Platform/Media/MediaError.h"
#include "Platform/Media/MediaWriter.h"
#include "Platform/Media/MovieReader.h"
#include "Platform/Media/YuvPicture.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace tavrix::platform {

// A span of a movie in ticks of 1/600 s; no end: to the last sample.
struct MovieSpan {
    std::int64_t start600 = 0;
    std::optional<std::int64_t> end600;
};

// Reads one span of a movie through outputs made for an export: its pictures, its sound mixed,
// or a sound track's stored packets.
class MovieSpanReader : public MovieReader {
public:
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
    struct Packets {
        std::shared_ptr<MovieReaderOutput> output;
        StreamFormat format;
    };

    virtual int audioTrackCount() const = 0;
    // The first video track's pictures, yuv420p as decoded (another format converted once).
    virtual std::optional<Pictures> pictureOutput(PictureOptions options, MediaError *error) = 0;
    // Every sound track decoded, resampled to interleaved float stereo at `sampleRate` and summed
    // sample-aligned by their times.
    virtual std::shared_ptr<MovieReaderOutput> mixOutput(int sampleRate, MediaError *error) = 0;
    // The stored packets of sound track number `track` (0 is the first).
    virtual std::optional<Packets> passThroughOutput(int track, MediaError *error) = 0;
};

} // namespace tavrix::platform
