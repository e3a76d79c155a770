#pragma once

#include "Platform/Media/MediaError.h"

#include <memory>
#include <optional>
#include <variant>

struct pa_context;
struct pa_threaded_mainloop;

namespace tavrix::platform {

// The process's one connection to the sound server: a threaded main loop and a context, shared
// by every audio source. It exists only while someone holds it, so nothing is connected at idle.
class PulseContext {
public:
    using Acquired = std::variant<std::shared_ptr<PulseContext>, MediaError>;

    // Connects when no source holds the connection yet. Never call it on the loop's thread.
    static Acquired acquire();
    ~PulseContext();

    PulseContext(const PulseContext &) = delete;
    PulseContext &operator=(const PulseContext &) = delete;

    pa_threaded_mainloop *loop() const { return m_loop; }
    pa_context *context() const { return m_context; }

    // Holds the loop's lock for a scope.
    class Lock {
    public:
        explicit Lock(const PulseContext &pulse);
        ~Lock();
        Lock(const Lock &) = delete;
        Lock &operator=(const Lock &) = delete;

    private:
        pa_threaded_mainloop *m_loop;
    };

    // Why the default source is no microphone (missing, or only an output's monitor); none when it is one.
    std::optional<MediaError> checkMicrophone() const;

private:
    PulseContext() = default;
    std::optional<MediaError> connect();

    pa_threaded_mainloop *m_loop = nullptr;
    pa_context *m_context = nullptr;
};

} // namespace tavrix::platform
