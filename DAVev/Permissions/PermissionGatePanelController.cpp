#include "DAVev/Permissions/PermissionGatePanelController.h"

#include "DAVev/Core/AppInfo.h"
#include "DAVev/Core/Log.h"
#include "DAVev/Panel/PanelCardView.h"
#include "DAVev/Permissions/PermissionGateView.h"
#include "DAVev/Permissions/PermissionService.h"
#include "Platform/Desktop/DesktopSettings.h"
#include "Platform/Desktop/FloatingWindow.h"
#include "Platform/Runtime/Scheduler.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QVBoxLayout>

#include <utility>

namespace tavrix {

namespace {

QPointer<PermissionGatePanelController> sharedGate;

void logPerm(AppPermission permission, const QString &what)
{
    Log::event(QStringLiteral("perm"), AppPermissions::rawValue(permission) + what);
}

void runIfSet(const std::function<void()> &action)
{
    if (action)
        action();
}

// Where Linux has no settings page to open, the user reads what to do instead.
QWidget *showInstructionsBox(const QString &text)
{
    auto *box = new QMessageBox(QMessageBox::Information, AppInfo::name(), text, QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
    return box;
}

} // namespace

PermissionGatePanelController::PermissionGatePanelController(ThemeStore &themeStore, PermissionService &permissions, platform::Scheduler &scheduler,
                                                             platform::Screens &screens, InstructionsPresenter presentInstructions, QObject *parent)
    : QObject(parent), m_permissions(permissions), m_scheduler(scheduler),
      m_presentInstructions(presentInstructions ? std::move(presentInstructions) : showInstructionsBox),
      m_chrome(themeStore, QSizeF(PermissionGateView::cardWidth, PermissionGateView::cardHeight), screens),
      m_transition(m_chrome.presentation(), scheduler)
{
    sharedGate = this;
    if (auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(application, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                applicationBecameActive();
        });
    }
}

PermissionGatePanelController::~PermissionGatePanelController() = default;

PermissionGatePanelController *PermissionGatePanelController::shared()
{
    return sharedGate;
}

bool PermissionGatePanelController::isVisible() const
{
    return m_panel && m_panel->isVisible();
}

void PermissionGatePanelController::require(AppPermission permission, InlineRequest requestInline, Action onGranted)
{
    if (m_permissions.isGranted(permission)) {
        runIfSet(onGranted);
        return;
    }
    if (isVisible())
        m_model.dismiss();
    m_model.setPermission(permission);
    m_model.setOnPrimary([self = QPointer(this), permission, requestInline, onGranted] {
        if (!self)
            return;
        if (AppPermissions::isSettingsOnly(permission)) {
            logPerm(permission, QStringLiteral(": system access"));
            self->m_pendingSettingsGrant = PendingGrant{permission, onGranted};
            self->dismissThenRun([self, permission] { return self->m_permissions.requestSystemAccess(permission); });
        } else if (self->m_permissions.canPromptInline(permission) && requestInline) {
            logPerm(permission, QStringLiteral(": inline request"));
            self->hide();
            requestInline([permission, onGranted](bool granted) {
                logPerm(permission, QStringLiteral(" granted=") + (granted ? QStringLiteral("true") : QStringLiteral("false")));
                if (granted)
                    runIfSet(onGranted);
            });
        } else {
            logPerm(permission, QStringLiteral(": denied → settings"));
            self->dismissThenRun([self, permission] { return self->m_permissions.openSettings(permission); });
        }
    });
    m_model.setOnDismiss([self = QPointer(this)] {
        if (self)
            self->hide();
    });
    show();
}

void PermissionGatePanelController::preprompt(AppPermission permission, Action onProceed, Action onCancel)
{
    if (m_permissions.isGranted(permission)) {
        runIfSet(onProceed);
        return;
    }
    if (isVisible())
        m_model.dismiss();
    m_model.setPermission(permission);
    if (!AppPermissions::isSettingsOnly(permission) && m_permissions.canPromptInline(permission)) {
        m_model.setOnPrimary([self = QPointer(this), scheduler = &m_scheduler, permission, onProceed] {
            logPerm(permission, QStringLiteral(": proceed"));
            runIfSet(onProceed);
            scheduler->after(proceedHideDelay, [self] {
                if (self)
                    self->hide();
            });
        });
    } else {
        m_model.setOnPrimary([self = QPointer(this), permission, onCancel] {
            logPerm(permission, QStringLiteral(": system access (preprompt)"));
            if (self)
                self->dismissThenRun([self, permission] { return self->m_permissions.requestSystemAccess(permission); });
            runIfSet(onCancel);
        });
    }
    m_model.setOnDismiss([self = QPointer(this), onCancel] {
        if (self)
            self->hide();
        runIfSet(onCancel);
    });
    show();
}

void PermissionGatePanelController::show()
{
    m_interaction.beginWithoutFocusReturn(QStringLiteral("visible"));
    ensurePanel();
    m_transition.show(*m_panel, [this](QWidget &window) {
        m_chrome.center(window);
        window.setWindowOpacity(1);
        window.show();
        window.raise();
        window.activateWindow();
    });
    m_interaction.addLocalMonitor({QEvent::KeyPress}, [self = QPointer(this)](QEvent &event) {
        if (!self || !self->isVisible() || static_cast<QKeyEvent &>(event).key() != Qt::Key_Escape)
            return false;
        self->m_model.dismiss();
        return true;
    });
    m_cardShown = true;
    settleShown();
}

void PermissionGatePanelController::hide()
{
    hideCard();
    settleShown();
}

void PermissionGatePanelController::hideCard()
{
    // The gate never moves focus: the returned focus hand-back is dropped.
    static_cast<void>(m_interaction.end(false, QStringLiteral("dismissed")));
    if (m_panel)
        m_transition.hide(m_panel.get(), {});
    m_cardShown = false;
}

void PermissionGatePanelController::settleShown()
{
    const bool shown = m_cardShown || m_instructionsPending || m_instructions;
    if (std::exchange(m_shown, shown) != shown)
        emit shownChanged(shown);
}

void PermissionGatePanelController::ensurePanel()
{
    if (m_panel)
        return;
    m_panel = std::make_unique<platform::FloatingWindow>(
        platform::FloatingWindow::Behaviour{platform::FloatingWindow::Level::floating, true, false, false, true});
    m_panel->resize(m_chrome.windowSize());
    auto *layout = new QVBoxLayout(m_panel.get());
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new PermissionGateView(m_model);
    auto *view = new PanelCardView(m_chrome.themeStore(), m_chrome.presentation(), m_scheduler, m_view,
                                   {QSize(PermissionGateView::cardWidth, PermissionGateView::cardHeight), PermissionGateView::cornerRadius,
                                    &platform::DesktopSettings::reduceMotion});
    layout->addWidget(view);
    m_chrome.setWindow(m_panel.get());
}

void PermissionGatePanelController::applicationBecameActive()
{
    m_scheduler.post([self = QPointer(this)] {
        if (self)
            self->resolvePendingSettingsGrant();
    });
}

void PermissionGatePanelController::resolvePendingSettingsGrant()
{
    if (!m_pendingSettingsGrant || !m_permissions.isGranted(m_pendingSettingsGrant->permission))
        return;
    const PendingGrant grant = *std::exchange(m_pendingSettingsGrant, std::nullopt);
    logPerm(grant.permission, QStringLiteral(" granted after returning from Settings"));
    runIfSet(grant.onGranted);
}

void PermissionGatePanelController::dismissThenRun(std::function<std::optional<QString>()> action)
{
    // The instructions that may follow keep the windows above managed ones aside.
    m_instructionsPending = true;
    hideCard();
    m_scheduler.after(actionDelay, [self = QPointer(this), action = std::move(action)] {
        if (self)
            self->present(action());
    });
}

void PermissionGatePanelController::present(const std::optional<QString> &instructions)
{
    m_instructionsPending = false;
    if (QWidget *box = instructions ? m_presentInstructions(*instructions) : nullptr) {
        m_instructions = box;
        connect(box, &QObject::destroyed, this, [this, box] {
            if (m_instructions && m_instructions.data() != box)
                return;
            m_instructions = nullptr;
            settleShown();
        });
    }
    settleShown();
}

} // namespace tavrix
