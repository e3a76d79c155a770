#pragma once

#include "Platform/Audio/SoundInput.h"
#include "Platform/Audio/SoundOutput.h"
#include "Platform/Media/MediaError.h"

#include <chrono>
#include <memory>
#include <optional>
#include <variant>

namespace tavrix::platform {

// The sound server's client (libpulse, which pulls in libsndfile and its codecs) lives in a
// module of its own (libtavrix-sound.so beside the executable), opened by the first take with
// sound, movie with sound or microphone check: a process that does none of them maps none of it.
// The module's one entry point gives this server.
class SoundServer {
public:
    virtual ~SoundServer() = default;

    // Why the sound server cannot be reached, or none.
    virtual std::optional<MediaError> reachability() = 0;
    // Why the default input is no microphone (missing, or only an output's monitor), or none.
    virtual std::optional<MediaError> microphoneProblem() = 0;
    // Whether the server has an input that is not an output's monitor, given up after `timeout`.
    virtual bool hasInput(std::chrono::milliseconds timeout) = 0;
    virtual std::unique_ptr<SoundInput> makeInput(SoundInput::Source source, SoundInput::Handler handler,
                                                  SoundInput::Failure onFailure) = 0;
    virtual std::unique_ptr<SoundOutput> makeOutput() = 0;

    // The module's server, the module opened by the first call; or why there is none. Safe from
    // any thread.
    static std::variant<SoundServer *, MediaError> loaded();
};

// The module's entry point.
using SoundServerEntry = SoundServer *(*)();
inline constexpr char soundModuleFile[] = "libtavrix-sound.so";
inline constexpr char soundServerSymbol[] = "tavrix_sound_server";

} // namespace tavrix::platform
