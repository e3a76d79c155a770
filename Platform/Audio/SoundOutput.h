#pragma once

#include "Platform/Media/MediaError.h"

#include <cstddef>
#include <optional>

namespace tavrix::platform {

// Plays interleaved float stereo. Started and stopped on the main thread; fed from a decoding
// thread. What it has played is the clock a movie's pictures follow.
class SoundOutput {
public:
    static constexpr int channels = 2;

    virtual ~SoundOutput() = default;

    virtual std::optional<MediaError> start(int sampleRate) = 0;
    // Drops what was not played yet.
    virtual void stop() = 0;
    // Queues `frames` after those already written. Any thread.
    virtual void write(const float *samples, std::size_t frames) = 0;
    // Seconds played since `start`. Any thread.
    virtual double playedSeconds() const = 0;
};

} // namespace tavrix::platform
