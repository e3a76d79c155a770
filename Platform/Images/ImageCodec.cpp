#include "Platform/Images/ImageCodec.h"

#include "Platform/Runtime/ToolModule.h"

namespace tavrix::platform {

std::variant<ImageCodec *, QString> ImageCodec::loaded()
{
    const auto entry = ToolModule::resolve(imagesModuleFile, imageCodecSymbol);
    if (const auto *reason = std::get_if<QString>(&entry))
        return QStringLiteral("The image tools could not load their codecs (%1). Reinstall Tavrix and try again.").arg(*reason);
    if (ImageCodec *codec = reinterpret_cast<ImageCodecEntry>(std::get<ToolModule::Symbol>(entry))())
        return codec;
    return QStringLiteral("The image tools could not start libvips. Reinstall Tavrix and try again.");
}

} // namespace tavrix::platform
