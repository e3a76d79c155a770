#pragma once

#include <QString>

namespace tavrix::platform {

// libav*'s text for one of its error codes.
QString ffmpegErrorText(int code);

} // namespace tavrix::platform
