#include "Platform/Media/MediaStack.h"

#include "Platform/Runtime/ToolModule.h"

namespace tavrix::platform {

std::variant<MediaStack *, MediaError> MediaStack::loaded()
{
    const auto entry = ToolModule::resolve(mediaModuleFile, mediaStackSymbol);
    if (const auto *reason = std::get_if<QString>(&entry))
        return MediaError{QStringLiteral("Recording and movies could not be loaded (%1). Reinstall Tavrix and try again.").arg(*reason)};
    return reinterpret_cast<MediaStackEntry>(std::get<ToolModule::Symbol>(entry))();
}

} // namespace tavrix::platform
