#pragma once

#include "Platform/Media/MediaStack.h"

namespace tavrix::platform {

// Makes the media module's writers, the module opened by the first; `notice` hears each take's
// one line about a skipped timestamp.
class ModuleMediaWriterFactory final : public MediaWriterFactory {
public:
    explicit ModuleMediaWriterFactory(MediaStack::Notice notice = {}) : m_notice(std::move(notice)) {}

    MediaWriterResult create(const QString &path, MediaFileType fileType) override;

private:
    MediaStack::Notice m_notice;
};

} // namespace tavrix::platform
