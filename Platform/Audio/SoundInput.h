#pragma once

#include "Platform/Media/MediaError.h"
#include "Platform/Media/SampleBuffer.h"

#include <functional>
#include <optional>

namespace tavrix::platform {

// Records the system audio or the microphone from the sound server: float32, stereo, 44.1 kHz
// (the server resamples), in fragments of about 10 ms, stamped on the monotonic clock.
class SoundInput {
public:
    enum class Source { systemAudio, microphone };
    // Called on the sound server connection's thread.
    using Handler = std::function<void(SampleBufferRef)>;
    using Failure = std::function<void(MediaError)>;

    static constexpr int sampleRate = 44100;
    static constexpr int channels = 2;

    virtual ~SoundInput() = default;

    // Connects and waits until the stream records or fails.
    virtual std::optional<MediaError> start() = 0;
    // Delivers what the source still holds up to `until` (buffers starting later are dropped),
    // waiting for it no longer than the stream's latency and `limit` past `until`, then stops.
    // False when that bound ended the wait before the sound up to `until` had come.
    virtual bool finish(MediaTime until, MediaTime limit) = 0;
    // After it returns the handler is not called again.
    virtual void stop() = 0;
};

} // namespace tavrix::platform
