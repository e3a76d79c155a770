#include "App/AppDelegate.h"

#include "App/UpdaterController.h"
#include "Platform/Runtime/Scheduler.h"

#include <QPointer>

namespace tavrix {

AppDelegate::AppDelegate(platform::Scheduler &scheduler) : m_scheduler(scheduler) {}

AppDelegate::~AppDelegate() = default;

void AppDelegate::didFinishLaunching(AppCoordinator::Services services)
{
    m_coordinator = std::make_unique<AppCoordinator>(std::move(services));
    const QPointer<AppCoordinator> weak(m_coordinator.get());
    // The status item's glyph and tray registration wait one turn: a launcher toggle that came
    // while the coordinator was being built is answered first.
    m_scheduler.post([weak] {
        if (weak)
            weak->installMenuBar();
    });
    // A quit before the deadline leaves the check with nobody to run it on.
    m_scheduler.after(silentUpdateCheckDelay, [weak] {
        if (weak)
            weak->updater().checkSilently();
    });
}

} // namespace tavrix
