#include "Platform/Audio/PulseRecordStream.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/rtclock.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>

#include <QString>

#include <algorithm>
#include <cstring>
#include <vector>

namespace tavrix::platform {

namespace {

constexpr int64_t second = 1'000'000'000;

int64_t nanosecondsOf(std::size_t frames)
{
    return int64_t(frames) * second / PulseRecordStream::sampleRate;
}

QString streamError(pa_stream *stream)
{
    return QString::fromUtf8(pa_strerror(pa_context_errno(pa_stream_get_context(stream))));
}

} // namespace

struct PulseRecordStream::Callbacks {
    static void state(pa_stream *stream, void *userdata)
    {
        auto *self = static_cast<PulseRecordStream *>(userdata);
        const pa_stream_state_t state = pa_stream_get_state(stream);
        if (state == PA_STREAM_FAILED && !self->m_failed) {
            self->m_failed = true;
            if (self->m_onFailure)
                self->m_onFailure(MediaError{QStringLiteral("The sound server stopped the recording: %1").arg(streamError(stream))});
        }
        pa_threaded_mainloop_signal(self->m_pulse->loop(), 0);
    }
    static void data(pa_stream *, std::size_t, void *userdata) { static_cast<PulseRecordStream *>(userdata)->read(); }
    static void timeUp(pa_mainloop_api *, pa_time_event *, const struct timeval *, void *userdata)
    {
        pa_threaded_mainloop_signal(static_cast<PulseRecordStream *>(userdata)->m_pulse->loop(), 0);
    }
};

PulseRecordStream::PulseRecordStream(Source source, Handler handler, Failure onFailure)
    : m_source(source), m_handler(std::move(handler)), m_onFailure(std::move(onFailure))
{
}

PulseRecordStream::~PulseRecordStream()
{
    stop();
}

std::optional<MediaError> PulseRecordStream::start()
{
    auto acquired = PulseContext::acquire();
    if (auto *error = std::get_if<MediaError>(&acquired))
        return *error;
    m_pulse = std::get<std::shared_ptr<PulseContext>>(acquired);
    if (m_source == Source::microphone) {
        if (auto problem = m_pulse->checkMicrophone()) {
            m_pulse.reset();
            return problem;
        }
    }
    PulseContext::Lock lock(*m_pulse);
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, uint32_t(sampleRate), uint8_t(channels)};
    m_stream = pa_stream_new(m_pulse->context(), m_source == Source::systemAudio ? "Tavrix system audio" : "Tavrix microphone",
                             &spec, nullptr);
    if (!m_stream)
        return MediaError{QStringLiteral("Could not make a recording stream: %1").arg(QString::fromUtf8(pa_strerror(pa_context_errno(m_pulse->context()))))};
    pa_stream_set_state_callback(m_stream, Callbacks::state, this);
    pa_stream_set_read_callback(m_stream, Callbacks::data, this);
    pa_buffer_attr attributes;
    std::memset(&attributes, 0xff, sizeof attributes);
    attributes.fragsize = uint32_t(pa_usec_to_bytes(10'000, &spec));
    const char *device = m_source == Source::systemAudio ? "@DEFAULT_MONITOR@" : "@DEFAULT_SOURCE@";
    const auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_INTERPOLATE_TIMING);
    if (pa_stream_connect_record(m_stream, device, &attributes, flags) < 0)
        return MediaError{QStringLiteral("Could not record from the sound server: %1").arg(streamError(m_stream))};
    for (;;) {
        const pa_stream_state_t state = pa_stream_get_state(m_stream);
        if (state == PA_STREAM_READY)
            return std::nullopt;
        if (!PA_STREAM_IS_GOOD(state))
            return MediaError{QStringLiteral("Could not record from the sound server: %1").arg(streamError(m_stream))};
        pa_threaded_mainloop_wait(m_pulse->loop());
    }
}

bool PulseRecordStream::finish(MediaTime until, MediaTime limit)
{
    bool complete = true;
    if (m_pulse) {
        PulseContext::Lock lock(*m_pulse);
        if (m_stream && !m_failed)
            complete = collect(until, limit);
    }
    stop();
    return complete;
}

// What the server has not handed over yet reaches back at most the stream's latency: the
// fragment it granted (a source that renders two seconds at a time grants two seconds) or what
// is waiting now, whichever is longer. So much past `until` is worth waiting for, and a quarter
// second more for a loaded machine, where the server's delivery lags its own figures.
bool PulseRecordStream::collect(MediaTime until, MediaTime limit)
{
    m_until = until;
    const MediaTime margin = MediaTime::fromNanoseconds(250'000'000);
    const MediaTime deadline = until + std::min(std::max(latency(), fragment()) + margin, limit);
    const MediaTime wait = deadline - MediaTime::now();
    if (wait <= MediaTime::zero())
        return reached(until);
    pa_time_event *timer = pa_context_rttime_new(m_pulse->context(), pa_rtclock_now() + pa_usec_t(wait.nanoseconds / 1000),
                                                 Callbacks::timeUp, this);
    while (!m_failed && !reached(until) && MediaTime::now() < deadline && PA_STREAM_IS_GOOD(pa_stream_get_state(m_stream)))
        pa_threaded_mainloop_wait(m_pulse->loop());
    if (timer)
        pa_threaded_mainloop_get_api(m_pulse->loop())->time_free(timer);
    return m_failed || reached(until);
}

MediaTime PulseRecordStream::latency() const
{
    pa_usec_t latency = 0;
    int negative = 0;
    if (pa_stream_get_latency(m_stream, &latency, &negative) < 0 || negative)
        return MediaTime::zero();
    return MediaTime::fromNanoseconds(int64_t(latency) * 1000);
}

MediaTime PulseRecordStream::fragment() const
{
    const pa_buffer_attr *granted = pa_stream_get_buffer_attr(m_stream);
    if (!granted)
        return MediaTime::zero();
    return MediaTime::fromNanoseconds(int64_t(pa_bytes_to_usec(granted->fragsize, pa_stream_get_sample_spec(m_stream))) * 1000);
}

bool PulseRecordStream::reached(MediaTime until) const
{
    return m_next.isValid() && m_next >= until;
}

void PulseRecordStream::stop()
{
    if (!m_pulse)
        return;
    {
        PulseContext::Lock lock(*m_pulse);
        if (m_stream) {
            pa_stream_set_state_callback(m_stream, nullptr, nullptr);
            pa_stream_set_read_callback(m_stream, nullptr, nullptr);
            pa_stream_disconnect(m_stream);
            pa_stream_unref(m_stream);
            m_stream = nullptr;
        }
    }
    m_pulse.reset();
}

MediaTime PulseRecordStream::firstSampleTime(std::size_t frames)
{
    const MediaTime now = MediaTime::now();
    // The latency reaches back to the oldest sample still waiting, which is this buffer's first.
    const int64_t age = latency().nanoseconds;
    const MediaTime measured = now - MediaTime::fromNanoseconds(std::max(age, nanosecondsOf(frames)));
    const int64_t drift = m_next.isValid() ? std::abs((measured - m_next).nanoseconds) : 0;
    if (!m_next.isValid() || drift > nanosecondsOf(frames))
        return measured;
    return m_next;
}

void PulseRecordStream::read()
{
    while (pa_stream_readable_size(m_stream) > 0) {
        const void *data = nullptr;
        std::size_t bytes = 0;
        if (pa_stream_peek(m_stream, &data, &bytes) < 0 || bytes == 0)
            return;
        const std::size_t frames = bytes / (sizeof(float) * channels);
        if (!data) { // a hole: the samples are lost, the clock goes on
            m_next = m_next.isValid() ? m_next + MediaTime::fromNanoseconds(nanosecondsOf(frames)) : m_next;
            pa_stream_drop(m_stream);
            continue;
        }
        auto samples = std::make_shared<std::vector<std::byte>>(bytes);
        std::memcpy(samples->data(), data, bytes);
        pa_stream_drop(m_stream);
        auto buffer = std::make_shared<SampleBuffer>();
        buffer->presentationTime = firstSampleTime(frames);
        buffer->duration = MediaTime::fromNanoseconds(nanosecondsOf(frames));
        buffer->audio = AudioData{SampleFormat::float32, channels, sampleRate,
                                  std::shared_ptr<const std::byte>(samples, samples->data()), bytes};
        m_next = buffer->end();
        const bool wanted = !m_until.isValid() || buffer->presentationTime < m_until;
        if (wanted && m_handler)
            m_handler(std::move(buffer));
    }
    if (m_until.isValid())
        pa_threaded_mainloop_signal(m_pulse->loop(), 0);
}

} // namespace tavrix::platform
