#include "DAVev/Authenticator/AuthenticatorPanelController.h"

#include "DAVev/Authenticator/AuthenticatorPanelView.h"
#include "DAVev/Authenticator/AuthenticatorStore.h"
#include "DAVev/Core/Log.h"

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

} // namespace

AuthenticatorPanelController::AuthenticatorPanelController(AuthenticatorStore &store, ThemeStore &themeStore, Services services,
                                                           QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_services(std::move(services))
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
                                        });
    return m_view;
}

void AuthenticatorPanelController::show()
{
    Log::event(QStringLiteral("auth"), QStringLiteral("panel show"));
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
    if (!isVisible() || !m_host.interaction().isActive())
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

} // namespace tavrix
