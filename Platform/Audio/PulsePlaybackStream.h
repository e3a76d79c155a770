#pragma once

#include "Platform/Audio/PulseContext.h"
#include "Platform/Audio/SoundOutput.h"

#include <memory>

struct pa_stream;

namespace tavrix::platform {

// A playback stream to the default output over the shared sound server connection, held only
// between `start` and `stop`. It starts at once and never waits for a fill, so its played
// position runs from the first written sample.
class PulsePlaybackStream final : public SoundOutput {
public:
    PulsePlaybackStream() = default;
    ~PulsePlaybackStream() override;

    PulsePlaybackStream(const PulsePlaybackStream &) = delete;
    PulsePlaybackStream &operator=(const PulsePlaybackStream &) = delete;

    std::optional<MediaError> start(int sampleRate) override;
    void stop() override;
    void write(const float *samples, std::size_t frames) override;
    double playedSeconds() const override;

    struct Callbacks;

private:
    // With the loop locked.
    std::optional<MediaError> connect(int sampleRate);

    std::shared_ptr<PulseContext> m_pulse;
    pa_stream *m_stream = nullptr;
};

} // namespace tavrix::platform
