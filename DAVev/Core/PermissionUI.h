#pragma once

#include "Platform/Runtime/TimerHandle.h"

namespace tavrix::platform {
class ApplicationActivation;
class Scheduler;
} // namespace tavrix::platform

namespace tavrix {

// Brings the application forward (regular policy) for as long as one or more permission
// prompts are up, and back to an accessory afterwards. A prompt that never reports back
// cannot leave it forward: 20 seconds after the latest begin, the state is reset.
// Main thread only.
class PermissionUI {
public:
    PermissionUI(platform::Scheduler &scheduler, platform::ApplicationActivation &activation);

    static constexpr double safetySeconds = 20;

    // Right before asking for a permission that shows a prompt.
    void beginPrompt();
    // When that request has finished, whatever its outcome; once per beginPrompt.
    void endPrompt();

    int depth() const { return m_depth; }

private:
    void scheduleSafety();
    void reset();

    platform::Scheduler &m_scheduler;
    platform::ApplicationActivation &m_activation;
    int m_depth = 0;
    platform::TimerHandle m_safety;
};

} // namespace tavrix
