#pragma once

namespace tavrix {

// The application type: checks the session, finds the resource bundle and runs the main loop.
class TavrixApp {
public:
    static int run(int argc, char *argv[]);
};

} // namespace tavrix
