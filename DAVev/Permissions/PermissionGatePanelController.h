#pragma once

#include "DAVev/Lifecycle/PanelInteractionLifecycle.h"
#include "DAVev/Panel/PanelTransition.h"
#include "DAVev/Panel/ScaledPanelChrome.h"
#include "DAVev/Permissions/AppPermission.h"
#include "DAVev/Permissions/PermissionGateModel.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace tavrix::platform {
class FloatingWindow;
class Scheduler;
class Screens;
} // namespace tavrix::platform

namespace tavrix {

class PermissionGateView;
class PermissionService;
class ThemeStore;

// The small card a tool passes before it uses a permission: granted, the tool goes on at once;
// otherwise the card explains the permission and offers the system's way to grant it or a way
// out. A settings-only request is remembered and finished by itself when the application
// becomes active again with the permission granted. One for the whole application.
class PermissionGatePanelController : public QObject {
    Q_OBJECT
public:
    using Action = std::function<void()>;
    using Completion = std::function<void(bool granted)>;
    using InlineRequest = std::function<void(Completion)>;
    // Shows what the user must do where this system has no page to open; the window that shows
    // it, while it lives, or nothing.
    using InstructionsPresenter = std::function<QWidget *(const QString &)>;

    static constexpr double actionDelay = 0.3;
    static constexpr double proceedHideDelay = 0.45;

    PermissionGatePanelController(ThemeStore &themeStore, PermissionService &permissions, platform::Scheduler &scheduler,
                                  platform::Screens &screens, InstructionsPresenter presentInstructions = {}, QObject *parent = nullptr);
    ~PermissionGatePanelController() override;

    // The gate once the application made it; nothing before.
    static PermissionGatePanelController *shared();

    void require(AppPermission permission, InlineRequest requestInline, Action onGranted);
    void preprompt(AppPermission permission, Action onProceed, Action onCancel);
    bool isVisible() const;
    // From the call that brings the card until the one that sends it away, or until the
    // instructions it leads to are closed.
    bool isShown() const { return m_shown; }
    void hide();

    PermissionGateModel &model() { return m_model; }
    ScaledPanelChrome &chrome() { return m_chrome; }
    platform::FloatingWindow *window() const { return m_panel.get(); }
    // The card's content, once the window exists.
    PermissionGateView *view() const { return m_view; }
    bool hasPendingSettingsGrant() const { return m_pendingSettingsGrant.has_value(); }

signals:
    // The card comes up (true) or starts to go (false), the instructions it leads to counting
    // as the card; once per change. Windows that stand above managed ones step aside for it.
    void shownChanged(bool shown);

private:
    struct PendingGrant {
        AppPermission permission;
        Action onGranted;
    };

    // The application came to the front: a pending settings grant is checked on the next turn.
    void applicationBecameActive();
    void show();
    void hideCard();
    void settleShown();
    void ensurePanel();
    void resolvePendingSettingsGrant();
    void dismissThenRun(std::function<std::optional<QString>()> action);
    void present(const std::optional<QString> &instructions);

    PermissionService &m_permissions;
    platform::Scheduler &m_scheduler;
    InstructionsPresenter m_presentInstructions;
    // Before the window, whose card draws them, so that they outlive it.
    PermissionGateModel m_model;
    ScaledPanelChrome m_chrome;
    PanelTransition m_transition;
    std::unique_ptr<platform::FloatingWindow> m_panel;
    PermissionGateView *m_view = nullptr; // owned by the window's card
    PanelInteractionLifecycle m_interaction{QStringLiteral("panel.permissionGate")};
    std::optional<PendingGrant> m_pendingSettingsGrant;
    bool m_shown = false;
    bool m_cardShown = false;
    bool m_instructionsPending = false;
    QPointer<QWidget> m_instructions;
};

} // namespace tavrix
