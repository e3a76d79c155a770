#include "Platform/Audio/PulsePlaybackStream.h"

#include <pulse/error.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>

#include <QString>

#include <cstring>

namespace tavrix::platform {

namespace {

QString playbackError(pa_context *context)
{
    return QStringLiteral("Could not play the movie's sound: %1").arg(QString::fromUtf8(pa_strerror(pa_context_errno(context))));
}

} // namespace

struct PulsePlaybackStream::Callbacks {
    static void state(pa_stream *, void *userdata)
    {
        pa_threaded_mainloop_signal(static_cast<PulsePlaybackStream *>(userdata)->m_pulse->loop(), 0);
    }
};

PulsePlaybackStream::~PulsePlaybackStream()
{
    stop();
}

std::optional<MediaError> PulsePlaybackStream::start(int sampleRate)
{
    stop();
    auto acquired = PulseContext::acquire();
    if (auto *error = std::get_if<MediaError>(&acquired))
        return *error;
    m_pulse = std::get<std::shared_ptr<PulseContext>>(acquired);
    std::optional<MediaError> problem;
    {
        PulseContext::Lock lock(*m_pulse);
        problem = connect(sampleRate);
    }
    // A stream that did not start holds nothing.
    if (problem)
        stop();
    return problem;
}

std::optional<MediaError> PulsePlaybackStream::connect(int sampleRate)
{
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, uint32_t(sampleRate), uint8_t(channels)};
    m_stream = pa_stream_new(m_pulse->context(), "Tavrix movie", &spec, nullptr);
    if (!m_stream)
        return MediaError{playbackError(m_pulse->context())};
    pa_stream_set_state_callback(m_stream, Callbacks::state, this);
    pa_buffer_attr attributes;
    std::memset(&attributes, 0xff, sizeof attributes);
    attributes.tlength = uint32_t(pa_usec_to_bytes(100'000, &spec));
    // No prefill: the sound starts with the first samples, and a late sample never stops the clock.
    attributes.prebuf = 0;
    const auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_INTERPOLATE_TIMING);
    if (pa_stream_connect_playback(m_stream, nullptr, &attributes, flags, nullptr, nullptr) < 0)
        return MediaError{playbackError(m_pulse->context())};
    for (;;) {
        const pa_stream_state_t state = pa_stream_get_state(m_stream);
        if (state == PA_STREAM_READY)
            return std::nullopt;
        if (!PA_STREAM_IS_GOOD(state))
            return MediaError{playbackError(m_pulse->context())};
        pa_threaded_mainloop_wait(m_pulse->loop());
    }
}

void PulsePlaybackStream::stop()
{
    if (!m_pulse)
        return;
    {
        PulseContext::Lock lock(*m_pulse);
        if (m_stream) {
            pa_stream_set_state_callback(m_stream, nullptr, nullptr);
            pa_stream_disconnect(m_stream);
            pa_stream_unref(m_stream);
            m_stream = nullptr;
        }
    }
    m_pulse.reset();
}

void PulsePlaybackStream::write(const float *samples, std::size_t frames)
{
    if (!m_pulse || frames == 0)
        return;
    PulseContext::Lock lock(*m_pulse);
    if (m_stream && pa_stream_get_state(m_stream) == PA_STREAM_READY)
        pa_stream_write(m_stream, samples, frames * channels * sizeof(float), nullptr, 0, PA_SEEK_RELATIVE);
}

double PulsePlaybackStream::playedSeconds() const
{
    if (!m_pulse)
        return 0;
    PulseContext::Lock lock(*m_pulse);
    pa_usec_t played = 0;
    if (!m_stream || pa_stream_get_time(m_stream, &played) < 0)
        return 0;
    return double(played) / 1e6;
}

} // namespace tavrix::platform
