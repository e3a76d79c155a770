#pragma once

#include "Platform/Media/MovieInfo.h"

#include <QSizeF>

#include <cstdint>
#include <optional>

namespace tavrix {

// The H.264 track an export writes: an even size and an average bit rate of a tenth of a bit
// per pixel per frame, kept between 2 and 40 Mbit/s.
struct ExportVideoEncoding {
    int width = 0;
    int height = 0;
    std::int64_t averageBitRate = 0;
    bool operator==(const ExportVideoEncoding &) const = default;
};

class ExportEncoding {
public:
    static constexpr int audioBitRate = 192'000;
    // The recorder's preset is faster; an export can take its time for a smaller file.
    static constexpr const char *videoPreset = "veryfast";
    static constexpr float defaultFrameRate = 60;
    static constexpr int defaultSampleRate = 44'100;

    static ExportVideoEncoding video(QSizeF renderSize, float frameRate);
    // The track's nominal rate, else 60.
    static float frameRate(const platform::VideoTrackInfo &track);
    // The track's rate when positive, else 44,100 (also without a track).
    static int sampleRate(const std::optional<platform::AudioTrackInfo> &track);
};

} // namespace tavrix
