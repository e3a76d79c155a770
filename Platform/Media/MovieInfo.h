#pragma once

#include <optional>
#include <vector>

namespace tavrix::platform {

// A video track as stored: its coded size, the quarter turns its display matrix asks for
// (0 to 3, counter-clockwise), its nominal rate and its own length in seconds, each none when
// the file gives none.
struct VideoTrackInfo {
    int width = 0;
    int height = 0;
    int quarterTurns = 0;
    std::optional<double> nominalFrameRate;
    std::optional<double> seconds;
};

// An audio track as stored; no rate when the stream does not say.
struct AudioTrackInfo {
    std::optional<int> sampleRate;
    int channels = 0;
};

// What reading a movie's header finds; no duration when it is unreadable or not finite.
struct MovieInfo {
    std::optional<double> duration;
    std::vector<VideoTrackInfo> videoTracks;
    std::vector<AudioTrackInfo> audioTracks;
};

} // namespace tavrix::platform
