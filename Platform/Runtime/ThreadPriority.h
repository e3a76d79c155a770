#pragma once

#include <functional>

namespace tavrix::platform {

// Work that must not delay a real-time source (a screen capture waking 60 times a second) runs
// at a higher nice value than the source, so the source wins a core when both want one. Threads
// started by such work inherit its value.
class ThreadPriority {
public:
    // This thread's nice value, raised by `belowSourceSteps` (at most 19).
    static void lowerThisThread();
    // Runs `work` on a short-lived lowered thread and waits for it, so that the threads `work`
    // starts (an encoder's pool) run lowered while the caller keeps its own priority.
    static void runLowered(const std::function<void()> &work);
    // The nice value of the calling thread.
    static int niceOfThisThread();

    static constexpr int belowSourceSteps = 5;
};

} // namespace tavrix::platform
