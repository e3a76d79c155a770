#pragma once

#include "Platform/Capture/CaptureStream.h"

#include <functional>
#include <mutex>
#include <optional>

namespace tavrix {

// The output and stop report of the meter's audio-only stream. Its callbacks are set on the
// main thread and read on the stream's threads, hence the lock; it is released before a call.
class AudioTapOutput {
public:
    using LevelCallback = std::function<void(float)>;
    using StoppedCallback = std::function<void(std::optional<platform::MediaError>)>;

    void setOnLevel(LevelCallback callback);
    void setOnStopped(StoppedCallback callback);
    // Both back to callbacks that do nothing.
    void clear();

    void didOutput(const platform::SampleBuffer &buffer, platform::CaptureOutputType type);
    void didStop(std::optional<platform::MediaError> error);

private:
    std::mutex m_lock;
    LevelCallback m_onLevel = [](float) {};
    StoppedCallback m_onStopped = [](std::optional<platform::MediaError>) {};
};

} // namespace tavrix
