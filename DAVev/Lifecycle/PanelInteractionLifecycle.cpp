#include "DAVev/Lifecycle/PanelInteractionLifecycle.h"

#include "DAVev/Core/FrontmostAppTracker.h"
#include "Platform/Desktop/WindowSystem.h"

#include <QGuiApplication>

namespace tavrix {

namespace {

platform::WindowSystem *chosenWindowSystem = nullptr;

} // namespace

PanelInteractionLifecycle::PanelInteractionLifecycle(QString id)
    : PanelInteractionLifecycle(std::move(id), FrontmostAppTracker::shared(), chosenWindowSystem,
                                QGuiApplication::desktopFileName())
{
}

PanelInteractionLifecycle::PanelInteractionLifecycle(QString id, const FrontmostAppTracker &tracker,
                                                     platform::WindowSystem *windows, QString ownIdentifier)
    : m_lifecycle(std::move(id)), m_tracker(tracker), m_windows(windows), m_ownIdentifier(std::move(ownIdentifier))
{
}

void PanelInteractionLifecycle::useWindowSystem(platform::WindowSystem *windows)
{
    chosenWindowSystem = windows;
}

PanelInteractionLifecycle::FocusRestore PanelInteractionLifecycle::rememberFrontmost()
{
    const std::optional<platform::ActiveApplication> app = FrontmostAppTracker::shared().lastApp();
    if (!app)
        return {};
    return [app = *app, windows = chosenWindowSystem, own = QGuiApplication::desktopFileName()] {
        activate(app, windows, own);
    };
}

std::uint64_t PanelInteractionLifecycle::begin(const QString &phase)
{
    return beginRemembering(m_tracker.lastApp(), phase);
}

std::uint64_t PanelInteractionLifecycle::beginWithoutFocusReturn(const QString &phase)
{
    return beginRemembering(std::nullopt, phase);
}

std::uint64_t PanelInteractionLifecycle::beginRemembering(std::optional<platform::ActiveApplication> app,
                                                          const QString &phase)
{
    m_state->previousApp = std::move(app);
    ++m_state->focusGeneration; // wraps past the largest value
    return m_lifecycle.begin(phase);
}

PanelInteractionLifecycle::FocusRestore PanelInteractionLifecycle::end(bool restoreFocus, const QString &reason)
{
    const std::weak_ptr<State> state = m_state;
    const std::uint64_t generation = m_state->focusGeneration;
    const std::optional<platform::ActiveApplication> app = m_state->previousApp;
    m_lifecycle.end(reason);
    return [state, generation, app, restoreFocus, windows = m_windows, own = m_ownIdentifier] {
        const auto live = state.lock();
        if (!live || live->focusGeneration != generation)
            return;
        live->previousApp.reset();
        if (restoreFocus && app)
            activate(*app, windows, own);
    };
}

void PanelInteractionLifecycle::activate(const platform::ActiveApplication &app, platform::WindowSystem *windows,
                                         const QString &ownIdentifier)
{
    // The same identifier, or none on either side, is this application: nothing to do.
    if (app.identifier() == ownIdentifier || !windows || app.pid == 0)
        return;
    if (const auto window = windows->focusedWindow(app.pid))
        windows->activate(*window);
}

} // namespace tavrix
