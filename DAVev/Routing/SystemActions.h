#pragma once

#include "Platform/Desktop/DesktopSession.h"
#include "Platform/Desktop/WindowSystem.h"
#include "Platform/Runtime/Scheduler.h"

#include <QVariant>

#include <functional>
#include <optional>

namespace tavrix {

// The three system actions behind the lock-screen, show-desktop and hidden-files features.
// Outcomes are written to the log in the category "system".
class SystemActions {
public:
    // The new state (true: hidden files are shown), or nothing when the toggle failed or
    // was not confirmed.
    using HiddenFilesCompletion = std::function<void(std::optional<bool> shown)>;
    // Why the screen was not locked, for the user; it runs only on a failure.
    using LockFailed = std::function<void(platform::DesktopSession::LockFailure failure)>;

    SystemActions(platform::DesktopSession &session, platform::WindowSystem &windows, platform::Scheduler &scheduler);
    ~SystemActions();
    SystemActions(const SystemActions &) = delete;
    SystemActions &operator=(const SystemActions &) = delete;

    void lockScreen(LockFailed failed = {});
    void showDesktop();
    // Flips the setting, then reads it again 0.35 s later to confirm; the completion runs
    // exactly once.
    void toggleHiddenFiles(HiddenFilesCompletion completion);

    // A stored preference as a flag: nothing is false, a number is its truth, a text is true
    // only when it is "1", "yes" or "true" in any case, anything else is false.
    static bool boolFromPref(const std::optional<QVariant> &value);

private:
    platform::DesktopSession &m_session;
    platform::WindowSystem &m_windows;
    platform::Scheduler &m_scheduler;
    platform::TimerHandle m_pendingCheck;
};

} // namespace tavrix
