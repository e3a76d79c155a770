#include "DAVev/Weather/LocationProvider.h"

#include "DAVev/Core/Log.h"
#include "DAVev/Core/PermissionUI.h"
#include "DAVev/Permissions/PermissionGatePanelController.h"
#include "Platform/Runtime/Scheduler.h"

#include <QPointer>

namespace tavrix {

namespace {

const QString logCategory = QStringLiteral("weather");

int statusNumber(platform::AuthorizationStatus status)
{
    switch (status) {
    case platform::AuthorizationStatus::notDetermined: return 0;
    case platform::AuthorizationStatus::restricted: return 1;
    case platform::AuthorizationStatus::denied: return 2;
    case platform::AuthorizationStatus::authorized: break;
    }
    return 3;
}

} // namespace

LocationProvider::LocationProvider(platform::PositionSource &source, platform::Scheduler &scheduler,
                                   PermissionUI &permissionUI, Preprompt preprompt, QObject *parent)
    : QObject(parent), m_source(source), m_scheduler(scheduler), m_permissionUI(permissionUI),
      m_preprompt(std::move(preprompt))
{
    // The source's reports are handled on the next turn, as one block each, so that several
    // fixes of one turn answer with the newest.
    connect(&source, &platform::PositionSource::statusChanged, this, [this](platform::AuthorizationStatus status) {
        m_scheduler.post([self = QPointer(this), status] {
            if (self)
                self->statusChanged(status);
        });
    });
    connect(&source, &platform::PositionSource::located, this, [this](platform::GeoCoordinate coordinate) {
        m_newestFix = coordinate;
        m_scheduler.post([self = QPointer(this), coordinate] {
            if (self)
                self->located(coordinate);
        });
    });
    connect(&source, &platform::PositionSource::failed, this, [this](const QString &message) {
        m_scheduler.post([self = QPointer(this), message] {
            if (self)
                self->failed(message);
        });
    });
}

void LocationProvider::gatePreprompt(Action proceed, Action cancel)
{
    if (PermissionGatePanelController *gate = PermissionGatePanelController::shared())
        gate->preprompt(AppPermission::location, std::move(proceed), std::move(cancel));
    else
        proceed();
}

void LocationProvider::locate(Completion completion)
{
    m_pending = std::move(completion);
    m_awaitingAuth = false;
    const platform::AuthorizationStatus status = m_source.status();
    Log::event(logCategory, QStringLiteral("locate auth=%1").arg(statusNumber(status)));
    switch (status) {
    case platform::AuthorizationStatus::restricted:
        finish(LocateResult::noService());
        return;
    case platform::AuthorizationStatus::denied:
        finish(LocateResult::denied());
        return;
    case platform::AuthorizationStatus::authorized:
        armWatchdog();
        m_source.requestOnce();
        return;
    case platform::AuthorizationStatus::notDetermined:
        break;
    }
    // No watchdog while the gate waits for the user.
    m_preprompt(
        [self = QPointer(this)] {
            if (self)
                self->proceedToAsk();
        },
        [self = QPointer(this)] {
            if (self)
                self->finish(LocateResult::unavailable());
        });
}

void LocationProvider::proceedToAsk()
{
    m_awaitingAuth = true;
    armWatchdog();
    m_permissionUI.beginPrompt();
    m_promoted = true;
    m_source.requestAuthorization();
}

void LocationProvider::armWatchdog()
{
    m_watchdog.cancel();
    m_watchdog = m_scheduler.after(watchdogSeconds, [self = QPointer(this)] {
        if (self)
            self->watchdogFired();
    });
}

void LocationProvider::watchdogFired()
{
    if (m_awaitingAuth) {
        Log::error(logCategory, QStringLiteral("location permission unresolved in 12s (accessory-app prompt?) → guide to Settings"));
        finish(LocateResult::denied());
        return;
    }
    Log::error(logCategory, QStringLiteral("location timed out (no fix in 12s)"));
    finish(LocateResult::unavailable());
}

void LocationProvider::statusChanged(platform::AuthorizationStatus status)
{
    if (!m_pending)
        return;
    switch (status) {
    case platform::AuthorizationStatus::restricted:
        finish(LocateResult::noService());
        return;
    case platform::AuthorizationStatus::denied:
        finish(LocateResult::denied());
        return;
    case platform::AuthorizationStatus::authorized:
        // The fix must come within the 12 s counted from the permission request.
        m_awaitingAuth = false;
        givePromptBack();
        m_source.requestOnce();
        return;
    case platform::AuthorizationStatus::notDetermined:
        return;
    }
}

void LocationProvider::located(platform::GeoCoordinate coordinate)
{
    finish(LocateResult::located(m_newestFix.value_or(coordinate)));
    m_newestFix.reset();
}

void LocationProvider::failed(const QString &message)
{
    Log::error(logCategory, QStringLiteral("location error: ") + message);
    finish(LocateResult::unavailable());
}

void LocationProvider::givePromptBack()
{
    if (m_promoted) {
        m_permissionUI.endPrompt();
        m_promoted = false;
    }
}

void LocationProvider::finish(const LocateResult &result)
{
    m_awaitingAuth = false;
    givePromptBack();
    m_watchdog.cancel();
    m_watchdog = {};
    // Cleared before the call: the completion may locate again.
    const Completion pending = std::exchange(m_pending, nullptr);
    if (pending)
        pending(result);
}

} // namespace tavrix
