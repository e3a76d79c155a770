// Built into libtavrix-sound.so, never into the application (see SoundServer.h).
#include "Platform/Audio/PulseContext.h"
#include "Platform/Audio/PulseInputProbe.h"
#include "Platform/Audio/PulsePlaybackStream.h"
#include "Platform/Audio/PulseRecordStream.h"
#include "Platform/Audio/SoundServer.h"

namespace tavrix::platform {

namespace {

class PulseSoundServer final : public SoundServer {
public:
    std::optional<MediaError> reachability() override
    {
        const PulseContext::Acquired pulse = PulseContext::acquire();
        if (const auto *error = std::get_if<MediaError>(&pulse))
            return *error;
        return std::nullopt;
    }

    std::optional<MediaError> microphoneProblem() override
    {
        const PulseContext::Acquired pulse = PulseContext::acquire();
        if (const auto *error = std::get_if<MediaError>(&pulse))
            return *error;
        return std::get<std::shared_ptr<PulseContext>>(pulse)->checkMicrophone();
    }

    bool hasInput(std::chrono::milliseconds timeout) override { return pulseHasInput(timeout); }

    std::unique_ptr<SoundInput> makeInput(SoundInput::Source source, SoundInput::Handler handler, SoundInput::Failure onFailure) override
    {
        return std::make_unique<PulseRecordStream>(source, std::move(handler), std::move(onFailure));
    }

    std::unique_ptr<SoundOutput> makeOutput() override { return std::make_unique<PulsePlaybackStream>(); }
};

} // namespace

} // namespace tavrix::platform

extern "C" __attribute__((visibility("default"))) tavrix::platform::SoundServer *tavrix_sound_server()
{
    static tavrix::platform::PulseSoundServer server;
    return &server;
}
