#include "Platform/Audio/SoundServer.h"

#include "Platform/Runtime/ToolModule.h"

namespace tavrix::platform {

std::variant<SoundServer *, MediaError> SoundServer::loaded()
{
    const auto entry = ToolModule::resolve(soundModuleFile, soundServerSymbol);
    if (const auto *reason = std::get_if<QString>(&entry))
        return MediaError{QStringLiteral("The sound server's client could not be loaded (%1). Reinstall Tavrix and try again.").arg(*reason)};
    return reinterpret_cast<SoundServerEntry>(std::get<ToolModule::Symbol>(entry))();
}

} // namespace tavrix::platform
