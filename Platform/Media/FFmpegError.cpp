#include "Platform/Media/FFmpegError.h"

extern "C" {
#include <libavutil/error.h>
}

namespace tavrix::platform {

QString ffmpegErrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromLocal8Bit(text);
}

} // namespace tavrix::platform
