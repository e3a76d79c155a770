#pragma once

#include "DAVev/Lifecycle/InteractionLifecycle.h"
#include "Platform/Application/ActiveApplicationWatcher.h"

#include <functional>
#include <memory>
#include <optional>

namespace tavrix::platform {
class WindowSystem;
}

namespace tavrix {

class FrontmostAppTracker;

// The interaction of a floating panel, which also gives keyboard focus back, when it ends, to
// the application that was in front when the panel appeared. Main thread only.
class PanelInteractionLifecycle {
public:
    using FocusRestore = std::function<void()>;

    // Remembers `FrontmostAppTracker::shared()`'s application and returns focus through the
    // window system the application chose with `useWindowSystem`.
    explicit PanelInteractionLifecycle(QString id);
    // `ownIdentifier` is this application's identifier: focus never returns to an
    // application that goes by the same one.
    PanelInteractionLifecycle(QString id, const FrontmostAppTracker &tracker, platform::WindowSystem *windows,
                              QString ownIdentifier);

    // Set once at start; until then panels return focus to nobody.
    static void useWindowSystem(platform::WindowSystem *windows);
    // For panels that keep their own interaction: remembers the application in front now and
    // returns what gives it the focus back.
    static FocusRestore rememberFrontmost();

    const QString &id() const { return m_lifecycle.id(); }
    std::uint64_t begin(const QString &phase);
    // Remembers no application; still cancels a focus restore pending from an earlier end.
    std::uint64_t beginWithoutFocusReturn(const QString &phase);
    // Ends now; the returned action gives focus back when the caller runs it (after its fade).
    [[nodiscard]] FocusRestore end(bool restoreFocus, const QString &reason);

    bool isActive() const { return m_lifecycle.isActive(); }
    bool isCurrent(std::uint64_t token) const { return m_lifecycle.isCurrent(token); }
    void update(const QString &phase) { m_lifecycle.update(phase); }
    InteractionLifecycle::ResourceID track(InteractionLifecycle::ResourceKind kind, InteractionLifecycle::Cleanup cleanup)
    {
        return m_lifecycle.track(kind, std::move(cleanup));
    }
    void release(const InteractionLifecycle::ResourceID &id, bool cleanup) { m_lifecycle.release(id, cleanup); }
    void addLocalMonitor(const platform::EventTypes &types, platform::LocalEventHandler handler)
    {
        m_lifecycle.addLocalMonitor(types, std::move(handler));
    }
    void addGlobalMonitor(const platform::EventTypes &types, platform::GlobalEventHandler handler)
    {
        m_lifecycle.addGlobalMonitor(types, std::move(handler));
    }

    const std::optional<platform::ActiveApplication> &previousApp() const { return m_state->previousApp; }

private:
    struct State {
        std::optional<platform::ActiveApplication> previousApp;
        std::uint64_t focusGeneration = 0;
    };

    std::uint64_t beginRemembering(std::optional<platform::ActiveApplication> app, const QString &phase);
    static void activate(const platform::ActiveApplication &app, platform::WindowSystem *windows,
                         const QString &ownIdentifier);

    InteractionLifecycle m_lifecycle;
    const FrontmostAppTracker &m_tracker;
    platform::WindowSystem *m_windows;
    QString m_ownIdentifier;
    // Shared with pending focus restores, which hold it weakly.
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace tavrix
