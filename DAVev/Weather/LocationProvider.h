#pragma once

#include "Platform/Location/PositionSource.h"
#include "Platform/Runtime/TimerHandle.h"

#include <QObject>

#include <functional>
#include <optional>

namespace tavrix {

namespace platform {
class Scheduler;
}

class PermissionUI;

// The location provider's answer.
struct LocateResult {
    // `noService`: the computer has no location service to ask (no GeoClue).
    enum class Kind { located, denied, unavailable, noService };
    Kind kind = Kind::unavailable;
    platform::GeoCoordinate coordinate; // when located
    std::optional<QString> name;        // always empty: the weather service names the place

    static LocateResult located(platform::GeoCoordinate coordinate) { return {Kind::located, coordinate, std::nullopt}; }
    static LocateResult denied() { return {Kind::denied, {}, std::nullopt}; }
    static LocateResult unavailable() { return {Kind::unavailable, {}, std::nullopt}; }
    static LocateResult noService() { return {Kind::noService, {}, std::nullopt}; }
};

// One device position for the weather, answered within 12 s of asking for a fix or for
// permission. At most one request is open: a new one replaces the completion of the last.
// Main thread only.
class LocationProvider : public QObject {
    Q_OBJECT
public:
    using Completion = std::function<void(const LocateResult &)>;
    using Action = std::function<void()>;
    // The application's own explanation before the system asks: calls `proceed` or `cancel`
    // once the user chose, or `proceed` at once when there is nothing to show.
    using Preprompt = std::function<void(Action proceed, Action cancel)>;

    static constexpr double watchdogSeconds = 12;

    LocationProvider(platform::PositionSource &source, platform::Scheduler &scheduler, PermissionUI &permissionUI,
                     Preprompt preprompt = gatePreprompt, QObject *parent = nullptr);

    // The completion is called at most once, sometimes before `locate` returns; never when a
    // newer request replaced it, nor while the pre-prompt waits for the user.
    void locate(Completion completion);

    // The permission gate of the application, when it has one.
    static void gatePreprompt(Action proceed, Action cancel);

private:
    void proceedToAsk();
    void armWatchdog();
    void watchdogFired();
    void statusChanged(platform::AuthorizationStatus status);
    void located(platform::GeoCoordinate coordinate);
    void failed(const QString &message);
    // The prompt depth this provider took when it asked the system.
    void givePromptBack();
    void finish(const LocateResult &result);

    platform::PositionSource &m_source;
    platform::Scheduler &m_scheduler;
    PermissionUI &m_permissionUI;
    Preprompt m_preprompt;
    Completion m_pending;
    platform::TimerHandle m_watchdog;
    bool m_awaitingAuth = false;
    bool m_promoted = false;
    // The newest fix of this turn: several in one turn answer with the last.
    std::optional<platform::GeoCoordinate> m_newestFix;
};

} // namespace tavrix
