#pragma once

#include "Platform/Media/FFmpegMediaWriter.h"

namespace tavrix::platform {

// Makes FFmpeg writers; `notice` hears each take's one line about a skipped timestamp.
class FFmpegMediaWriterFactory final : public MediaWriterFactory {
public:
    explicit FFmpegMediaWriterFactory(FFmpegMediaWriter::Notice notice = {}) : m_notice(std::move(notice)) {}

    MediaWriterResult create(const QString &path, MediaFileType fileType) override
    {
        return FFmpegMediaWriter::create(path, fileType, m_notice);
    }

private:
    FFmpegMediaWriter::Notice m_notice;
};

} // namespace tavrix::platform
