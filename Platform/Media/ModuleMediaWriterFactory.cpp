#include "Platform/Media/ModuleMediaWriterFactory.h"

namespace tavrix::platform {

MediaWriterResult ModuleMediaWriterFactory::create(const QString &path, MediaFileType fileType)
{
    auto stack = MediaStack::loaded();
    if (auto *failure = std::get_if<MediaError>(&stack))
        return std::move(*failure);
    return std::get<MediaStack *>(stack)->createWriter(path, fileType, m_notice);
}

} // namespace tavrix::platform
