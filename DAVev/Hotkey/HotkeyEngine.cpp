#include "DAVev/Hotkey/HotkeyEngine.h"

#include "DAVev/Binding/KeyCode.h"
#include "DAVev/Core/Log.h"
#include "DAVev/Hotkey/KeyboardLayoutCollisions.h"
#include "DAVev/Hotkey/TokenKeyNames.h"

#include <xkbcommon/xkbcommon-keysyms.h>

#include <QStringList>

#include <algorithm>

namespace tavrix {

using platform::AltKey;
using platform::SessionKeyboard;

namespace {

const QString category = QStringLiteral("hotkey");

AltKey altKeyOf(LauncherModifier side)
{
    return side == LauncherModifier::leftOption ? AltKey::left : AltKey::right;
}

LauncherModifier modifierOf(AltKey side)
{
    return side == AltKey::left ? LauncherModifier::leftOption : LauncherModifier::rightOption;
}

std::size_t layerIndex(LauncherModifier side)
{
    return HotkeyTables::index(altKeyOf(side));
}

HotkeyInput inputOf(const SessionKeyboard::KeyEvent &event)
{
    using Kind = SessionKeyboard::KeyEvent::Kind;
    HotkeyInput input;
    input.key = event.keysym;
    input.press = event.press;
    input.autorepeat = event.autorepeat;
    input.grabbed = event.grabbed;
    input.time = event.time;
    switch (event.kind) {
    case Kind::leftAlt:
        input.kind = HotkeyInput::Kind::leftAlt;
        break;
    case Kind::rightAlt:
        input.kind = HotkeyInput::Kind::rightAlt;
        break;
    case Kind::modifier:
        input.kind = HotkeyInput::Kind::modifier;
        input.lockKey = event.keysym == XKB_KEY_Caps_Lock || event.keysym == XKB_KEY_Shift_Lock
            || event.keysym == XKB_KEY_Num_Lock;
        break;
    case Kind::key:
        input.token = TokenKeyNames::token(event.keyName);
        input.kind = event.keysym == XKB_KEY_Escape ? HotkeyInput::Kind::escape
            : input.token.isEmpty()                 ? HotkeyInput::Kind::otherKey
                                                    : HotkeyInput::Kind::token;
        break;
    }
    return input;
}

QString sortedTokens(const QSet<QString> &tokens)
{
    QStringList sorted(tokens.begin(), tokens.end());
    std::sort(sorted.begin(), sorted.end());
    return sorted.join(QLatin1Char(' '));
}

} // namespace

HotkeyEngine::HotkeyEngine(platform::Scheduler &scheduler, platform::SessionKeyboard &keyboard)
    : m_scheduler(scheduler)
    , m_keyboard(keyboard)
    , m_self(std::make_shared<HotkeyEngine *>(this))
{
}

HotkeyEngine::~HotkeyEngine()
{
    report(HotkeyDiagnosticState::stopped);
    m_retryTimer.cancel();
    m_keyboard.stop();
}

void HotkeyEngine::postToMain(std::function<void(HotkeyEngine &)> work)
{
    m_scheduler.post([self = std::weak_ptr<HotkeyEngine *>(m_self), work = std::move(work)] {
        if (const auto engine = self.lock())
            work(**engine);
    });
}

void HotkeyEngine::report(HotkeyDiagnosticState state)
{
    // The centre outlives the engine, so the last report (stopped) still arrives.
    m_scheduler.post([state] { DiagnosticsCenter::shared().setHotkeyState(state); });
}

void HotkeyEngine::start(TriggerCallback onTrigger)
{
    report(HotkeyDiagnosticState::starting);
    m_onTrigger = std::move(onTrigger);
    refreshLayoutCollisions();
    ensureTap();
}

void HotkeyEngine::setLayerToggle(LauncherModifier side, std::function<void()> handler)
{
    m_layerToggles[layerIndex(side)] = std::move(handler);
    ensureTap();
}

void HotkeyEngine::retryNow()
{
    ensureTap();
}

SessionKeyboard::Callbacks HotkeyEngine::keyboardCallbacks()
{
    SessionKeyboard::Callbacks callbacks;
    callbacks.decide = [this](const SessionKeyboard::KeyEvent &event) {
        const HotkeyDecision decision = m_decider.decide(inputOf(event));
        if (decision.outcome != HotkeyDecision::Outcome::none)
            postToMain([decision](HotkeyEngine &engine) { engine.deliver(decision); });
        return decision.swallow ? SessionKeyboard::Verdict::swallow : SessionKeyboard::Verdict::pass;
    };
    callbacks.keymapChanged = [this](std::shared_ptr<const platform::KeymapSnapshot> keymap) {
        postToMain([keymap = std::move(keymap)](HotkeyEngine &engine) {
            engine.m_keymap = keymap;
            engine.refreshLayoutCollisions();
        });
    };
    callbacks.grabsRefused = [this](std::vector<SessionKeyboard::ChordGrab> refused) {
        postToMain([refused = std::move(refused)](HotkeyEngine &engine) { engine.grabsRefused(refused); });
    };
    callbacks.connectionLost = [this] { postToMain([](HotkeyEngine &engine) { engine.connectionLost(); }); };
    return callbacks;
}

void HotkeyEngine::ensureTap()
{
    if (m_running)
        return;
    const SessionKeyboard::StartResult result = m_keyboard.start(keyboardCallbacks());
    if (result == SessionKeyboard::StartResult::started) {
        m_running = true;
        Log::event(category, QStringLiteral("event tap installed"));
        report(HotkeyDiagnosticState::active);
        m_retryTimer.cancel();
        m_retryTimer = {};
        publishTables();
        return;
    }
    report(result == SessionKeyboard::StartResult::failed ? HotkeyDiagnosticState::recovering
                                                          : HotkeyDiagnosticState::waitingForPermission);
    warnPermission();
    if (!m_retryTimer.isValid())
        m_retryTimer = m_scheduler.every(retryInterval, [self = std::weak_ptr<HotkeyEngine *>(m_self)] {
            if (const auto engine = self.lock())
                (*engine)->ensureTap();
        });
}

void HotkeyEngine::warnPermission()
{
    if (m_didWarnPermission)
        return;
    m_didWarnPermission = true;
    postToMain([](HotkeyEngine &engine) {
        if (engine.onPermissionDenied)
            engine.onPermissionDenied();
    });
}

void HotkeyEngine::connectionLost()
{
    m_keyboard.stop();
    m_running = false;
    report(HotkeyDiagnosticState::recovering);
    ensureTap();
    if (m_running)
        Log::event(category, QStringLiteral("event tap re-enabled after connection loss"));
}

void HotkeyEngine::reloadLayer(LauncherModifier side, const QList<Binding> &bindings)
{
    QHash<QString, QUuid> table;
    for (const Binding &binding : bindings)
        if (binding.enabled && KeyCode::isValid(binding.chord.token))
            table.insert(binding.chord.token, binding.id); // a later binding on a token wins
    m_tables.layers[layerIndex(side)] = std::move(table);
    publishTables();
}

void HotkeyEngine::setPanelOnlyTokens(QSet<QString> tokens)
{
    m_tables.panelOnlyTokens = std::move(tokens);
    publishTables();
}

void HotkeyEngine::setForceGlobalChords(bool force)
{
    m_tables.forceGlobalChords = force;
    publishTables();
}

void HotkeyEngine::setEscapeArmed(bool armed)
{
    m_tables.escapeArmed = armed;
    publishTables();
}

const QSet<QString> &HotkeyEngine::layoutSuppressedTokens(LauncherModifier side) const
{
    return m_tables.layoutSuppressedTokens[layerIndex(side)];
}

std::optional<QString> HotkeyEngine::tokenOfKey(std::uint32_t keycode) const
{
    if (!m_keymap)
        return std::nullopt;
    return TokenKeyNames::token(m_keymap->keyName(keycode));
}

std::optional<std::uint32_t> HotkeyEngine::firstGroupKeysym(std::uint32_t keycode) const
{
    if (!m_keymap)
        return std::nullopt;
    return m_keymap->firstGroupKeysym(keycode);
}

std::vector<SessionKeyboard::ChordGrab> HotkeyEngine::chordGrabs() const
{
    const auto takes = [this](AltKey side, const QString &token) {
        const std::size_t layer = HotkeyTables::index(side);
        return m_tables.layers[layer].contains(token) && !m_tables.panelOnlyTokens.contains(token)
            && (m_tables.forceGlobalChords || !m_tables.layoutSuppressedTokens[layer].contains(token));
    };
    std::vector<SessionKeyboard::ChordGrab> grabs;
    for (const auto &[token, keyName] : TokenKeyNames::table()) {
        const SessionKeyboard::ChordGrab grab{keyName, takes(AltKey::left, token), takes(AltKey::right, token)};
        if (grab.left || grab.right)
            grabs.push_back(grab);
    }
    return grabs;
}

void HotkeyEngine::publishTables()
{
    m_decider.setTables(std::make_shared<const HotkeyTables>(m_tables));
    if (m_running)
        m_keyboard.setGrabs(chordGrabs(), m_tables.escapeArmed);
}

void HotkeyEngine::refreshLayoutCollisions()
{
    bool changed = false;
    for (const LauncherModifier side : LauncherModifier::allCases()) {
        QSet<QString> colliding = m_keymap ? KeyboardLayoutCollisions::computeCollidingTokens(*m_keymap, altKeyOf(side))
                                           : QSet<QString>();
        QSet<QString> &current = m_tables.layoutSuppressedTokens[layerIndex(side)];
        if (colliding == current)
            continue;
        current = colliding;
        changed = true;
        Log::event(category, QStringLiteral("layout ⌥-collisions %1: [%2]").arg(side.rawValue(), sortedTokens(colliding)));
        postToMain([side, colliding](HotkeyEngine &engine) {
            if (engine.onLayoutCollisionsChanged)
                engine.onLayoutCollisionsChanged(side, colliding);
        });
    }
    if (changed)
        publishTables();
}

void HotkeyEngine::grabsRefused(const std::vector<SessionKeyboard::ChordGrab> &refused)
{
    for (const SessionKeyboard::ChordGrab &grab : refused)
        Log::error(category, QStringLiteral("⌥%1 is taken by another program; that chord works only in the launcher")
                                 .arg(TokenKeyNames::token(grab.keyName)));
}

void HotkeyEngine::deliver(const HotkeyDecision &decision)
{
    switch (decision.outcome) {
    case HotkeyDecision::Outcome::trigger:
        if (m_onTrigger)
            m_onTrigger(modifierOf(decision.side), decision.bindingId);
        break;
    case HotkeyDecision::Outcome::layerToggle:
        if (const auto &toggle = m_layerToggles[HotkeyTables::index(decision.side)])
            toggle();
        break;
    case HotkeyDecision::Outcome::escapeOffered:
        if (onEscape)
            onEscape();
        break;
    case HotkeyDecision::Outcome::none:
        break;
    }
}

} // namespace tavrix
