#pragma once

#include <chrono>

namespace tavrix::platform {

// Whether the sound server has a source that is not the monitor of an output, asked on a
// connection of its own that is given up after `timeout`.
bool pulseHasInput(std::chrono::milliseconds timeout);

} // namespace tavrix::platform
