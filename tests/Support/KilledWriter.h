#pragma once

#include <functional>

namespace tavrix::test {

// Runs `write(1)`, `write(2)`, … in a forked child and kills it with SIGKILL after
// `completedWrites` of them have finished, so the next one is cut off midway. False when the
// child could not be started or reported no progress.
bool killWriterAfter(int completedWrites, const std::function<bool(int)> &write);

} // namespace tavrix::test
