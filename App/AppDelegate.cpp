#include "App/AppDelegate.h"

#include "App/UpdaterController.h"
#include "Platform/Runtime/Scheduler.h"

#include <QPointer>

namespace tavrix {

AppDelegate::AppDelegate(platform::Scheduler &scheduler) : m_scheduler(scheduler) {}

AppDelegate::~AppDelegate() = default;

void AppDelegate::didFinishLaunching(AppCoordinator::Services services)
{
    auto coordinator = std::make_unique<AppCoordinator>(std::move(services));
    coordinator->installMenuBar();
    m_coordinator = std::move(coordinator);
    // A quit before the deadline leaves the check with nobody to run it on.
    m_scheduler.after(silentUpdateCheckDelay, [weak = QPointer<AppCoordinator>(m_coordinator.get())] {
        if (weak)
            weak->updater().checkSilently();
    });
}

} // namespace tavrix
