#pragma once

#include "Platform/Input/KeystrokePoster.h"

namespace tavrix::platform {

// Posts through XTest on a connection of its own, opened for each chord and closed after
// the server has taken it.
class X11KeystrokePoster final : public KeystrokePoster {
public:
    std::optional<QString> postPaste() override;
};

} // namespace tavrix::platform
