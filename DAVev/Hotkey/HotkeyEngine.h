#pragma once

#include "DAVev/Binding/Binding.h"
#include "DAVev/Binding/LauncherModifier.h"
#include "DAVev/Core/DiagnosticsCenter.h"
#include "DAVev/Hotkey/HotkeyDecider.h"
#include "Platform/Input/SessionKeyboard.h"
#include "Platform/Runtime/Scheduler.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace tavrix {

// Alt chords and Alt double taps anywhere in the session. The session keyboard's input
// thread runs the decision core and answers each grabbed press at once; everything the
// application is told (triggers, layer toggles, Escape, the permission warning, layout
// collisions, diagnostics) is posted to the main thread and does nothing once the engine
// is gone. All operations are for the main thread.
class HotkeyEngine {
public:
    using TriggerCallback = std::function<void(LauncherModifier, QUuid)>;

    static constexpr double retryInterval = 2.0;

    HotkeyEngine(platform::Scheduler &scheduler, platform::SessionKeyboard &keyboard);
    ~HotkeyEngine();
    HotkeyEngine(const HotkeyEngine &) = delete;
    HotkeyEngine &operator=(const HotkeyEngine &) = delete;

    // Asked on the main thread after a grabbed Escape; true when the application handled it.
    std::function<bool()> onEscape;
    // Told once per engine that the session offers no usable keyboard hook.
    std::function<void()> onPermissionDenied;
    std::function<void(LauncherModifier, QSet<QString>)> onLayoutCollisionsChanged;

    void start(TriggerCallback onTrigger);
    void setLayerToggle(LauncherModifier side, std::function<void()> handler);
    void reloadLayer(LauncherModifier side, const QList<Binding> &bindings);
    void retryNow();

    const QSet<QString> &panelOnlyTokens() const { return m_tables.panelOnlyTokens; }
    void setPanelOnlyTokens(QSet<QString> tokens);
    bool forceGlobalChords() const { return m_tables.forceGlobalChords; }
    void setForceGlobalChords(bool force);
    const QSet<QString> &layoutSuppressedTokens(LauncherModifier side) const;
    // The token of the key with this X keycode in the session's current keymap (empty text for
    // a key that carries none); nothing until the session's keymap is known.
    std::optional<QString> tokenOfKey(std::uint32_t keycode) const;
    // What the key with this X keycode types unshifted in the first group (0 for nothing);
    // nothing until the session's keymap is known.
    std::optional<std::uint32_t> firstGroupKeysym(std::uint32_t keycode) const;
    // Escape is taken from the session only while armed: the application arms it while one
    // of its Escape handlers is live, so Escape pressed elsewhere is never held up.
    void setEscapeArmed(bool armed);

private:
    void ensureTap();
    void report(HotkeyDiagnosticState state);
    void warnPermission();
    void publishTables();
    std::vector<platform::SessionKeyboard::ChordGrab> chordGrabs() const;
    void refreshLayoutCollisions();
    void deliver(const HotkeyDecision &decision);
    void connectionLost();
    void grabsRefused(const std::vector<platform::SessionKeyboard::ChordGrab> &refused);
    platform::SessionKeyboard::Callbacks keyboardCallbacks();
    // Posts `work` to the main thread; it runs only while this engine exists.
    void postToMain(std::function<void(HotkeyEngine &)> work);

    platform::Scheduler &m_scheduler;
    platform::SessionKeyboard &m_keyboard;
    std::shared_ptr<HotkeyEngine *> m_self;
    HotkeyDecider m_decider;
    HotkeyTables m_tables;
    TriggerCallback m_onTrigger;
    std::array<std::function<void()>, 2> m_layerToggles;
    std::shared_ptr<const platform::KeymapSnapshot> m_keymap;
    bool m_running = false;
    bool m_didWarnPermission = false;
    platform::TimerHandle m_retryTimer;
};

} // namespace tavrix
