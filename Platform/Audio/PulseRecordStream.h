#pragma once

#include "Platform/Audio/PulseContext.h"
#include "Platform/Media/SampleBuffer.h"

#include <functional>
#include <memory>
#include <optional>

struct pa_stream;

namespace tavrix::platform {

// A record stream from the sound server: float32, stereo, 44.1 kHz (the server resamples), in
// fragments of about 10 ms. Buffers carry times on the monotonic clock: the first from the
// stream's latency, later ones advanced by their sample count and re-anchored when the two
// drift apart by more than one buffer.
class PulseRecordStream {
public:
    enum class Source { systemAudio, microphone };
    // Called on the sound server connection's thread.
    using Handler = std::function<void(SampleBufferRef)>;
    using Failure = std::function<void(MediaError)>;

    static constexpr int sampleRate = 44100;
    static constexpr int channels = 2;

    PulseRecordStream(Source source, Handler handler, Failure onFailure);
    ~PulseRecordStream();

    PulseRecordStream(const PulseRecordStream &) = delete;
    PulseRecordStream &operator=(const PulseRecordStream &) = delete;

    // Connects and waits until the stream records or fails.
    std::optional<MediaError> start();
    // After it returns the handler is not called again.
    void stop();

    // Why the microphone cannot be recorded, or none. Connects briefly when nothing else has.
    static std::optional<MediaError> microphoneProblem();

    // Stream state and data arrive on the server connection's thread.
    struct Callbacks;

private:
    void read();
    MediaTime firstSampleTime(std::size_t frames);

    Source m_source;
    Handler m_handler;
    Failure m_onFailure;
    std::shared_ptr<PulseContext> m_pulse;
    pa_stream *m_stream = nullptr;
    MediaTime m_next;
    bool m_failed = false;
};

} // namespace tavrix::platform
