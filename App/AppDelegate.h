#pragma once

#include "App/AppCoordinator.h"

#include <memory>

namespace tavrix {

namespace platform {
class Scheduler;
}

// Start-up once the single-instance guard has let this process run: builds the coordinator,
// installs the status item and schedules the silent update check. Main thread only.
class AppDelegate {
public:
    static constexpr double silentUpdateCheckDelay = 4.0;

    explicit AppDelegate(platform::Scheduler &scheduler);
    ~AppDelegate();

    void didFinishLaunching(AppCoordinator::Services services);
    // Nothing before launch has finished.
    AppCoordinator *coordinator() const { return m_coordinator.get(); }

private:
    platform::Scheduler &m_scheduler;
    std::unique_ptr<AppCoordinator> m_coordinator;
};

} // namespace tavrix
