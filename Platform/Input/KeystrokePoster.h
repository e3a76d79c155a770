#pragma once

#include <QString>

#include <optional>

namespace tavrix::platform {

// Types keys into whichever window has the keyboard focus, as if the user had pressed them.
class KeystrokePoster {
public:
    virtual ~KeystrokePoster() = default;

    // Control+V: the key that types "v" in the current layout, else the key where a US layout
    // has it. Modifiers the user still holds are released first, so that Alt or Shift held
    // for a hotkey do not change the chord. Returns why nothing was posted, or nothing.
    virtual std::optional<QString> postPaste() = 0;
};

} // namespace tavrix::platform
