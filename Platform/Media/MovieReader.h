#pragma once

#include "Platform/Media/MediaError.h"
#include "Platform/Media/SampleBuffer.h"

#include <optional>

namespace tavrix::platform {

enum class MovieReaderStatus { unknown, reading, completed, failed, cancelled };

// One stream of samples out of a movie being read: pictures, mixed sound or stored packets.
// Each output is read from one queue only.
class MovieReaderOutput {
public:
    virtual ~MovieReaderOutput() = default;
    // The next sample of the span, or none when the output has no more or the reader stopped.
    virtual SampleBufferRef copyNext() = 0;
};

// Reads a span of a movie through its outputs. Status and error are safe from any thread.
class MovieReader {
public:
    virtual ~MovieReader() = default;

    // False on failure, with `error()` saying why.
    virtual bool startReading() = 0;
    // Stops every output: they give no more samples.
    virtual void cancelReading() = 0;
    virtual MovieReaderStatus status() const = 0;
    virtual std::optional<MediaError> error() const = 0;
};

} // namespace tavrix::platform
