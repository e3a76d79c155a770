#pragma once

namespace tavrix {

// The application type: checks the session, keeps to one instance per user, finds the
// resource bundle, starts the shell's services and runs the main loop.
class TavrixApp {
public:
    static int run(int argc, char *argv[]);
};

} // namespace tavrix
