#pragma once

#include "Platform/Audio/PulseContext.h"
#include "Platform/Audio/SoundInput.h"

#include <memory>

struct pa_stream;

namespace tavrix::platform {

// A record stream over the shared sound server connection. Buffers carry times on the monotonic
// clock: the first from the stream's latency, later ones advanced by their sample count and
// re-anchored when the two drift apart by more than one buffer.
class PulseRecordStream final : public SoundInput {
public:
    PulseRecordStream(Source source, Handler handler, Failure onFailure);
    ~PulseRecordStream() override;

    PulseRecordStream(const PulseRecordStream &) = delete;
    PulseRecordStream &operator=(const PulseRecordStream &) = delete;

    std::optional<MediaError> start() override;
    bool finish(MediaTime until, MediaTime limit) override;
    void stop() override;

    // Stream state and data arrive on the server connection's thread.
    struct Callbacks;

private:
    void read();
    bool collect(MediaTime until, MediaTime limit);
    MediaTime firstSampleTime(std::size_t frames);
    MediaTime latency() const;
    MediaTime fragment() const;
    bool reached(MediaTime until) const;

    Source m_source;
    Handler m_handler;
    Failure m_onFailure;
    std::shared_ptr<PulseContext> m_pulse;
    pa_stream *m_stream = nullptr;
    MediaTime m_next;
    // Set by finish(): buffers from here on are not delivered.
    MediaTime m_until;
    bool m_failed = false;
};

} // namespace tavrix::platform
