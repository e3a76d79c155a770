#pragma once

namespace tavrix::platform {
class KeystrokePoster;
}

namespace tavrix {

// Pastes into the window that has the keyboard focus: Control+V, typed for the user.
class Paster {
public:
    // Logs under "clip" why nothing was posted, when nothing was.
    static void paste(platform::KeystrokePoster &poster);
};

} // namespace tavrix
