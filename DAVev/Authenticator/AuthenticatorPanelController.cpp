#include "DAVev/Authenticator/AuthenticatorPanelController.h"

#include "DAVev/Authenticator/AuthenticatorPanelView.h"
#include "DAVev/Authenticator/AuthenticatorStore.h"
#include "DAVev/Authenticator/Engine/OTPError.h"
#include "DAVev/Authenticator/Engine/OTPImport.h"
#include "DAVev/Authenticator/ScreenQRScanner.h"
#include "DAVev/Core/Log.h"
#include "DAVev/Panel/OffScreenWait.h"
#include "Platform/Runtime/CancellationToken.h"
#include "Platform/Runtime/Scheduler.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>


namespace tavrix {

namespace {

// The refresh of one show, given up when the panel hides: what it brings is not shown then.
QCoro::Task<void> refreshWhileShown(QPointer<AuthenticatorStore> store, std::shared_ptr<bool> cancelled)
{
    if (!store || *cancelled)
        co_return;
    co_await store->refresh();
}

QCoro::Task<AddAccountView::ScanResult> scanWhileAlive(QPointer<AuthenticatorPanelController> controller)
{
    if (!controller)
        co_return AddAccountView::ScanResult{};
    co_return co_await controller->scanScreenForOTP();
}

} // namespace

AuthenticatorPanelController::AuthenticatorPanelController(AuthenticatorStore &store, ThemeStore &themeStore, Services services,
                                                           QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_services(std::move(services))
    , m_detector(QStringLiteral("auth.qrScan"), m_services.scheduler, m_services.detectorMode)
    , m_host(themeStore, {QStringLiteral("panel.authenticator"), baseSize, cornerRadius, baseSize.toSize()},
             {m_services.scheduler, m_services.screens, m_services.rememberFocus}, [this] { return makeView(); })
{
    m_host.setEscapeHandler([self = QPointer(this)] { return self && self->handleEscape(); });
}

AuthenticatorPanelController::~AuthenticatorPanelController() = default;

QWidget *AuthenticatorPanelController::makeView()
{
    const QPointer<AuthenticatorPanelController> self(this);
    m_view = new AuthenticatorPanelView(m_store, m_escapeRouter,
                                        AuthenticatorPanelView::Services{
                                            .scheduler = m_services.scheduler,
                                            .reduceMotion = m_services.reduceMotion,
                                        },
                                        AuthenticatorPanelView::Actions{
                                            .close =
                                                [self] {
                                                    if (self)
                                                        self->hide(true);
                                                },
                                            .openAccount =
                                                [self] {
                                                    if (!self)
                                                        return;
                                                    self->hide(true);
                                                    if (self->onOpenAccount)
                                                        self->onOpenAccount();
                                                },
                                            .retry =
                                                [self] {
                                                    if (self)
                                                        self->m_store.refresh();
                                                },
                                            .copy =
                                                [self](const QString &text) {
                                                    if (self)
                                                        self->m_services.copy(text);
                                                },
                                            .copySensitive =
                                                [self](const QString &text, double lifetime) {
                                                    if (self)
                                                        self->m_services.copySensitive(text, lifetime);
                                                },
                                            .scanQR = [self] { return scanWhileAlive(self); },
                                            .cancelScan =
                                                [self] {
                                                    if (self)
                                                        self->cancelScan();
                                                },
                                        });
    return m_view;
}

void AuthenticatorPanelController::show()
{
    Log::event(QStringLiteral("auth"), QStringLiteral("panel show"));
    ++m_transitionGen;
    m_host.show();
    m_view->appear();
    m_store.loadCache();
    m_store.evaluateLockOnOpen();
    m_store.startTicking();
    InteractionLifecycle &interaction = m_host.interaction();
    const QPointer<AuthenticatorPanelController> self(this);
    interaction.track(InteractionLifecycle::ResourceKind::timer, [self] {
        if (!self)
            return;
        self->m_store.stopTicking();
        self->m_view->disappear();
    });
    m_refreshCancelled = std::make_shared<bool>(false);
    refreshWhileShown(QPointer(&m_store), m_refreshCancelled);
    interaction.track(InteractionLifecycle::ResourceKind::task, [cancelled = m_refreshCancelled] { *cancelled = true; });
}

void AuthenticatorPanelController::hide(bool restoreFocus)
{
    if (isScanning())
        m_scanLifecycle.end(QStringLiteral("cancelled"));
    ++m_transitionGen;
    m_host.hide(restoreFocus);
}

void AuthenticatorPanelController::toggle()
{
    if (isVisible())
        hide(true);
    else
        show();
}

bool AuthenticatorPanelController::applicationActive() const
{
    if (m_services.applicationActive)
        return m_services.applicationActive();
    return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

bool AuthenticatorPanelController::handleEscape()
{
    if (!m_host.interaction().isActive())
        return false;
    // The window is away while a scan reads the screen: the panel's own handlers answer.
    if (isScanning())
        return m_escapeRouter.handle();
    if (!isVisible())
        return false;
    // The unlock prompt, a dialog of the panel or another window of ours answers its own Escape.
    if (m_store.isAuthenticating() || QApplication::activeModalWidget() || (m_view && m_view->hasOpenDialog()))
        return false;
    // The card's content is a window of its own inside the panel's.
    const QWidget *active = QApplication::activeWindow();
    if (applicationActive() && active && active != window() && !(m_view && active == m_view->window()))
        return false;
    return m_escapeRouter.handle();
}

QCoro::Task<void> AuthenticatorPanelController::waitUntilOffScreen()
{
    co_await OffScreenWait::until(window(), m_services.scheduler);
}

QCoro::Task<AddAccountView::ScanResult> AuthenticatorPanelController::scanScreenForOTP()
{
    const QPointer<AuthenticatorPanelController> self(this);
    const std::uint64_t token = m_scanLifecycle.begin(QStringLiteral("scanning"));
    const quint64 generation = m_transitionGen;
    auto cancellation = std::make_shared<platform::CancellationToken>();
    m_scanLifecycle.track(InteractionLifecycle::ResourceKind::task, [cancellation] { cancellation->cancel(); });
    m_host.stepAside();
    co_await waitUntilOffScreen();
    if (!self || cancellation->isCancelled())
        co_return AddAccountView::ScanResult{};
    const ScreenQRScanner::Result scanned =
        co_await ScreenQRScanner::scan({m_services.screens, m_services.screenGrabber, m_detector}, cancellation);
    if (!self || !m_scanLifecycle.isCurrent(token))
        co_return AddAccountView::ScanResult{};
    if (m_transitionGen != generation) {
        m_scanLifecycle.end(QStringLiteral("stale presentation"));
        co_return AddAccountView::ScanResult{};
    }
    m_scanLifecycle.end(QStringLiteral("completed"));
    m_host.comeBack();
    AddAccountView::ScanResult result{{}, scanned.anyScreenRead, scanned.problem};
    for (const QString &text : scanned.payloads) {
        try {
            result.accounts << OTPImport::parse(text);
        } catch (const OTPError &) {
            // A code that is not an account is passed over, as the scanner's others are.
        }
    }
    co_return result;
}

void AuthenticatorPanelController::cancelScan()
{
    if (!isScanning())
        return;
    m_scanLifecycle.end(QStringLiteral("cancelled"));
    m_host.comeBack();
}

} // namespace tavrix
