#include "Platform/Audio/PulseContext.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/thread-mainloop.h>

#include <QString>

#include <mutex>

namespace tavrix::platform {

namespace {

std::mutex sharedMutex;
std::weak_ptr<PulseContext> shared;

void signalLoop(pa_context *, void *loop)
{
    pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop *>(loop), 0);
}

QString contextError(pa_context *context)
{
    return QString::fromUtf8(pa_strerror(pa_context_errno(context)));
}

struct SourceQuery {
    pa_threaded_mainloop *loop = nullptr;
    bool done = false;
    bool found = false;
    bool monitor = false;
    QByteArray defaultSource;
};

void onServerInfo(pa_context *, const pa_server_info *info, void *userdata)
{
    auto *query = static_cast<SourceQuery *>(userdata);
    if (info && info->default_source_name)
        query->defaultSource = info->default_source_name;
    query->done = true;
    pa_threaded_mainloop_signal(query->loop, 0);
}

void onSourceInfo(pa_context *, const pa_source_info *info, int endOfList, void *userdata)
{
    auto *query = static_cast<SourceQuery *>(userdata);
    if (endOfList == 0 && info) {
        query->found = true;
        query->monitor = info->monitor_of_sink != PA_INVALID_INDEX;
        return;
    }
    query->done = true;
    pa_threaded_mainloop_signal(query->loop, 0);
}

// Runs a query whose callback sets `done`; false when the connection broke meanwhile.
bool await(pa_threaded_mainloop *loop, pa_context *context, pa_operation *operation, const SourceQuery &query)
{
    if (!operation)
        return false;
    while (!query.done && PA_CONTEXT_IS_GOOD(pa_context_get_state(context)))
        pa_threaded_mainloop_wait(loop);
    pa_operation_unref(operation);
    return query.done;
}

} // namespace

PulseContext::Acquired PulseContext::acquire()
{
    std::lock_guard lock(sharedMutex);
    if (auto existing = shared.lock())
        return existing;
    std::shared_ptr<PulseContext> pulse(new PulseContext);
    if (auto error = pulse->connect())
        return *error;
    shared = pulse;
    return pulse;
}

std::optional<MediaError> PulseContext::connect()
{
    m_loop = pa_threaded_mainloop_new();
    if (!m_loop)
        return MediaError{QStringLiteral("Could not start the sound server connection.")};
    m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), "Tavrix");
    pa_context_set_state_callback(m_context, signalLoop, m_loop);
    Lock lock(*this);
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 || pa_threaded_mainloop_start(m_loop) < 0)
        return MediaError{QStringLiteral("Could not reach the sound server (PulseAudio or PipeWire): %1").arg(contextError(m_context))};
    for (;;) {
        const pa_context_state_t state = pa_context_get_state(m_context);
        if (state == PA_CONTEXT_READY)
            return std::nullopt;
        if (!PA_CONTEXT_IS_GOOD(state))
            return MediaError{QStringLiteral("Could not reach the sound server (PulseAudio or PipeWire): %1").arg(contextError(m_context))};
        pa_threaded_mainloop_wait(m_loop);
    }
}

PulseContext::~PulseContext()
{
    if (m_context) {
        {
            Lock lock(*this);
            pa_context_set_state_callback(m_context, nullptr, nullptr);
            pa_context_disconnect(m_context);
        }
        pa_threaded_mainloop_stop(m_loop);
        pa_context_unref(m_context);
    }
    if (m_loop)
        pa_threaded_mainloop_free(m_loop);
}

PulseContext::Lock::Lock(const PulseContext &pulse) : m_loop(pulse.m_loop)
{
    pa_threaded_mainloop_lock(m_loop);
}

PulseContext::Lock::~Lock()
{
    pa_threaded_mainloop_unlock(m_loop);
}

std::optional<MediaError> PulseContext::checkMicrophone() const
{
    const MediaError none{QStringLiteral("There is no microphone: the sound server's default input is missing or is "
                                         "only the monitor of an output. Connect a microphone or choose it as the default input.")};
    Lock lock(*this);
    SourceQuery server{m_loop};
    if (!await(m_loop, m_context, pa_context_get_server_info(m_context, onServerInfo, &server), server)
        || server.defaultSource.isEmpty())
        return none;
    SourceQuery source{m_loop};
    if (!await(m_loop, m_context, pa_context_get_source_info_by_name(m_context, server.defaultSource.constData(), onSourceInfo, &source), source)
        || !source.found || source.monitor)
        return none;
    return std::nullopt;
}

} // namespace tavrix::platform
