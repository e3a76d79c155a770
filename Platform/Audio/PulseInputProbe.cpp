#include "Platform/Audio/PulseInputProbe.h"

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>

#include <memory>

namespace tavrix::platform {

namespace {

struct SourceQuery {
    bool finished = false;
    bool found = false;
};

void onSourceInfo(pa_context *, const pa_source_info *info, int endOfList, void *userdata)
{
    auto *query = static_cast<SourceQuery *>(userdata);
    if (endOfList != 0) {
        query->finished = true;
        return;
    }
    if (info && info->monitor_of_sink == PA_INVALID_INDEX)
        query->found = true;
}

} // namespace

bool pulseHasInput(std::chrono::milliseconds timeout)
{
    std::unique_ptr<pa_mainloop, void (*)(pa_mainloop *)> loop(pa_mainloop_new(), pa_mainloop_free);
    if (!loop)
        return false;
    std::unique_ptr<pa_context, void (*)(pa_context *)> context(
        pa_context_new(pa_mainloop_get_api(loop.get()), "Tavrix"), [](pa_context *c) {
            pa_context_disconnect(c);
            pa_context_unref(c);
        });
    if (!context || pa_context_connect(context.get(), nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return false;
    SourceQuery query;
    pa_operation *operation = nullptr;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!query.finished) {
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        const pa_context_state_t state = pa_context_get_state(context.get());
        if (!PA_CONTEXT_IS_GOOD(state))
            break;
        if (state == PA_CONTEXT_READY && !operation)
            operation = pa_context_get_source_info_list(context.get(), onSourceInfo, &query);
        if (pa_mainloop_prepare(loop.get(), int(left.count())) < 0 || pa_mainloop_poll(loop.get()) < 0
            || pa_mainloop_dispatch(loop.get()) < 0)
            break;
    }
    if (operation) {
        pa_operation_cancel(operation);
        pa_operation_unref(operation);
    }
    return query.found;
}

} // namespace tavrix::platform
