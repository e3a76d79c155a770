#include "DAVev/Clipboard/Paster.h"

#include "DAVev/Core/Log.h"
#include "Platform/Input/KeystrokePoster.h"

namespace tavrix {

void Paster::paste(platform::KeystrokePoster &poster)
{
    if (const auto why = poster.postPaste())
        Log::error(QStringLiteral("clip"), QStringLiteral("paste not posted: ") + *why);
}

} // namespace tavrix
