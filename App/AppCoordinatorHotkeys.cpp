#include "App/AppCoordinator.h"

#include "App/AppCoordinatorPanelNames.h"
#include "App/RightLayerMigrations.h"
#include "DAVev/Binding/BindingStore.h"
#include "DAVev/Core/DiagnosticsCenter.h"
#include "DAVev/Core/L10n.h"
#include "DAVev/Core/Log.h"
#include "DAVev/Hotkey/HotkeyEngine.h"
#include "DAVev/Hotkey/HotkeyPreferences.h"
#include "DAVev/Launcher/PanelController.h"
#include "DAVev/Launcher/PanelSession.h"
#include "DAVev/Permissions/PermissionGatePanelController.h"
#include "DAVev/Routing/ActionRouter.h"
#include "DAVev/Routing/SystemActions.h"
#include "DAVev/UI/ToastController.h"

#include <QPointer>

namespace tavrix {

using namespace appcoordinator;

void AppCoordinator::registerPanelToggle(const QString &featureId, const QString &panelName)
{
    m_router->registerFeature(featureId, [this, panelName] { m_switchboard.toggle(panelName, toolHideOrder); });
}

void AppCoordinator::toggleHiddenFiles()
{
    m_systemActions->toggleHiddenFiles([self = QPointer(this)](std::optional<bool> shown) {
        if (!self)
            return;
        if (!shown)
            self->m_toast->show(L("hidden.failed"), QStringLiteral("exclamationmark.triangle.fill"));
        else if (*shown)
            self->m_toast->show(L("hidden.shown"), QStringLiteral("eye"));
        else
            self->m_toast->show(L("hidden.hidden"), QStringLiteral("eye.slash"));
    });
}

void AppCoordinator::lockScreen()
{
    m_systemActions->lockScreen([self = QPointer(this)](platform::DesktopSession::LockFailure failure) {
        if (self)
            self->m_toast->show(L(failure == platform::DesktopSession::LockFailure::noLocker ? QStringLiteral("lock.noLocker")
                                                                                             : QStringLiteral("lock.noSessionBus")),
                                QStringLiteral("exclamationmark.triangle.fill"));
    });
}

void AppCoordinator::connectHotkeys()
{
    connect(m_hotkeyPrefs.get(), &HotkeyPreferences::globalArrowShortcutsChanged, this,
            &AppCoordinator::applyHotkeyPreferences);
    connect(m_hotkeyPrefs.get(), &HotkeyPreferences::forceLayoutCollisionsChanged, this,
            &AppCoordinator::applyHotkeyPreferences);
    applyHotkeyPreferences();
    m_hotkeys->onPermissionDenied = [this] { requestHotkeyPermission(); };
    m_hotkeys->onEscape = [this] { return handleEscape(); };
    m_hotkeys->start([this](LauncherModifier layer, const QUuid &id) { runBinding(layer, id); });
    // Escape is taken from the session only while something here would answer it.
    connect(&DiagnosticsCenter::shared(), &DiagnosticsCenter::revisionChanged, this, &AppCoordinator::armEscape);
    trace(QStringLiteral("hotkeyWiring"));
}

void AppCoordinator::applyHotkeyPreferences()
{
    const bool globalArrows = m_hotkeyPrefs->globalArrowShortcuts();
    const bool force = m_hotkeyPrefs->forceLayoutCollisions();
    m_hotkeys->setPanelOnlyTokens(globalArrows ? QSet<QString>{}
                                               : QSet<QString>{QStringLiteral("Left"), QStringLiteral("Right"),
                                                               QStringLiteral("Up"), QStringLiteral("Down")});
    m_hotkeys->setForceGlobalChords(force);
    Log::event(QStringLiteral("hotkey"), QStringLiteral("global arrows: ")
                                             + (globalArrows ? QStringLiteral("enabled") : QStringLiteral("panel-only"))
                                             + QStringLiteral(", force layout collisions: ")
                                             + (force ? QStringLiteral("true") : QStringLiteral("false")));
}

void AppCoordinator::requestHotkeyPermission()
{
    m_permissionGate->require(AppPermission::accessibility, {}, [self = QPointer(this)] {
        if (self)
            self->m_hotkeys->retryNow();
    });
}

void AppCoordinator::runBinding(LauncherModifier layer, const QUuid &id)
{
    for (const Binding &binding : session().store(layer).bindings()) {
        if (binding.id == id) {
            m_router->run(binding.action);
            return;
        }
    }
}

void AppCoordinator::runRightLayerMigrations()
{
    RightLayerMigrations::run(*m_leftStore, *m_rightStore, m_services.defaults);
    trace(QStringLiteral("rightLayerMigrations"));
}

void AppCoordinator::subscribeLayers()
{
    for (const PanelSession::Layer &layer : session().layers()) {
        const LauncherModifier side = layer.modifier;
        connect(layer.store, &BindingStore::bindingsChanged, this,
                [this, side](const QList<Binding> &bindings) { reloadHotkeys(side, bindings); });
        reloadHotkeys(side, layer.store->bindings());
    }
    m_router->onFeatureRegistered = [this] {
        for (const PanelSession::Layer &layer : session().layers())
            reloadHotkeys(layer.modifier, layer.store->bindings());
    };
    trace(QStringLiteral("layerSubscriptions"));
}

// Only chords that lead somewhere are taken from the session: the key of a feature without a
// handler stays with the application in front (its Alt menus, say) until the handler comes.
void AppCoordinator::reloadHotkeys(LauncherModifier side, const QList<Binding> &bindings)
{
    QList<Binding> runnable;
    for (const Binding &binding : bindings)
        if (m_router->canRun(binding.action))
            runnable << binding;
    m_hotkeys->reloadLayer(side, runnable);
}

void AppCoordinator::toggleKeyboardPanel(LauncherModifier side)
{
    if (captureOwnsTheScreen()) {
        Log::event(QStringLiteral("panel"), QStringLiteral("toggle ignored — capture interaction owns the screen"));
        return;
    }
    if (!m_panel->isVisible())
        m_switchboard.hideOthers(launcherHideOrder, launcherName, [](const QString &) { return false; });
    m_panel->toggle(side);
}

} // namespace tavrix
