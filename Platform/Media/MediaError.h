#pragma once

#include <QString>

namespace tavrix::platform {

// A failure of the media or capture platform, in words the user can act on.
struct MediaError {
    QString message;
    bool operator==(const MediaError &) const = default;
};

} // namespace tavrix::platform
