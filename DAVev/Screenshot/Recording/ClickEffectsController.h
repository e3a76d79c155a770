#pragma once

#include "DAVev/Lifecycle/InteractionLifecycle.h"
#include "DAVev/Screenshot/Recording/ClickEffectsView.h"
#include "DAVev/Screenshot/Recording/RecordSession.h"
#include "Platform/Desktop/OverrideRedirectWindow.h"

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <optional>

class QKeyEvent;

namespace tavrix {

namespace platform {
class Scheduler;
class Screens;
} // namespace platform

// Shows each left and right press as a ring at the pointer and each Control, Alt or Super
// chord and named key as a pill near the bottom centre, in a click-through window over the
// recorded screen that the recording picks up. Keystrokes are never logged or stored: the
// pill's text is all there is of them, and it goes at the end. Made once with the session;
// main thread only.
class ClickEffectsController : public QObject, public RecordingClickEffects {
    Q_OBJECT
public:
    struct Services {
        platform::Scheduler &scheduler;
        const platform::Screens &screens;
        // What the key with an X keycode types unshifted in the first group, for presses on
        // this application's own windows; nothing while the keymap is unknown.
        std::function<std::optional<std::uint32_t>(std::uint32_t)> firstGroupKeysym;
    };

    explicit ClickEffectsController(Services services, QObject *parent = nullptr);
    ~ClickEffectsController() override;

    // Shows the window on `screen` and starts listening; nothing while it runs already.
    void start(const platform::Screens::Screen &screen) override;
    // Ends the interaction "stopped": the monitors go, last first, then the window.
    void stop() override;

    const InteractionLifecycle &lifecycle() const { return m_lifecycle; }
    platform::OverrideRedirectWindow *window() const { return m_window; }
    ClickEffectsView *view() const { return m_view; }

private:
    void installMonitors(std::uint64_t token);
    void pressed(std::uint64_t token, Qt::MouseButton button);
    void keyPressed(std::uint64_t token, std::uint32_t keysym, std::uint32_t state);
    // Runs `work` on the next main-loop turn while the interaction of `token` is still on.
    void whileCurrent(std::uint64_t token, std::function<void(ClickEffectsController &)> work);
    void ripple(const QPoint &global, bool right);
    std::uint32_t localKeysym(const QKeyEvent &event) const;
    void applyShape();
    void teardownWindow();

    Services m_services;
    InteractionLifecycle m_lifecycle{QStringLiteral("record.clickEffects")};
    QPointer<platform::OverrideRedirectWindow> m_window;
    QPointer<ClickEffectsView> m_view;
    QPoint m_origin; // the window's top left, in global points
};

} // namespace tavrix
