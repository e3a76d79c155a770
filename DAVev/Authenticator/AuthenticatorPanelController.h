#pragma once

#include "DAVev/Authenticator/AddAccountView.h"
#include "DAVev/Lifecycle/EscapeActionRouter.h"
#include "DAVev/Lifecycle/InteractionLifecycle.h"
#include "DAVev/Panel/ToolPanelHost.h"
#include "Platform/Runtime/SerialQueue.h"

#include <QObject>

#include <functional>
#include <memory>

namespace tavrix {

class AuthenticatorPanelView;
class AuthenticatorStore;
class ThemeStore;

namespace platform {
class ScreenGrabber;
}

// The authenticator's floating panel. A show wakes the store (the local vault, the lock, the
// one-second tick, a refresh); the interaction of the show undoes all of it when the panel
// hides, so nothing of the panel runs while it is hidden. Escape goes to the panel's own
// stack of handlers, unless a dialog, the unlock prompt or another window of ours is in front.
// A screen scan takes the window off the screen and brings it back with the accounts found.
// Main thread only.
class AuthenticatorPanelController : public QObject {
    Q_OBJECT
public:
    static constexpr QSizeF baseSize{384, 532};
    static constexpr double cornerRadius = 16;

    struct Services {
        platform::Scheduler &scheduler;
        platform::Screens &screens;
        ToolPanelHost::RememberFocus rememberFocus;
        // Puts a code or a secret on the clipboard as a concealed item that clears itself.
        std::function<void(const QString &)> copy;
        std::function<bool()> reduceMotion;
        platform::ScreenGrabber &screenGrabber;
        // Puts the vault's recovery code on the clipboard as a concealed item that clears itself
        // `lifetime` seconds later.
        std::function<void(const QString &text, double lifetime)> copySensitive;
        // Whether this application is the active one; the desktop's answer when empty.
        std::function<bool()> applicationActive = {};
        platform::SerialQueue::Mode detectorMode = platform::SerialQueue::Mode::threaded;
    };

    AuthenticatorPanelController(AuthenticatorStore &store, ThemeStore &themeStore, Services services, QObject *parent = nullptr);
    ~AuthenticatorPanelController() override;

    // Set by the owner: open the settings window on its account section.
    std::function<void()> onOpenAccount;

    void show();
    void hide(bool restoreFocus);
    void toggle();
    // Also while a scan has the window off the screen: the panel still counts as open.
    bool isVisible() const { return m_host.isVisible() || isScanning(); }
    bool isScanning() const { return m_scanLifecycle.isActive(); }
    const InteractionLifecycle &scanInteraction() const { return m_scanLifecycle; }
    // The panel's entry in the application's Escape chain: true when it took the press.
    bool handleEscape();

    const InteractionLifecycle &interaction() const { return m_host.interaction(); }
    // Nothing before the first show.
    QWidget *window() const { return m_host.window(); }
    AuthenticatorPanelView *view() const { return m_view; }
    EscapeActionRouter &escapeRouter() { return m_escapeRouter; }
    // Whether the last refresh started by a show has been given up.
    bool refreshCancelled() const { return m_refreshCancelled && *m_refreshCancelled; }

    // Takes the window away, reads the QR codes of every screen, brings the window back and
    // turns what it read into accounts. Nothing when the scan was ended or the panel shown or
    // hidden meanwhile.
    QCoro::Task<AddAccountView::ScanResult> scanScreenForOTP();
    // Ends a scan under way and brings the window back.
    void cancelScan();

private:
    QWidget *makeView();
    QCoro::Task<void> waitUntilOffScreen();
    bool applicationActive() const;

    AuthenticatorStore &m_store;
    Services m_services;
    EscapeActionRouter m_escapeRouter;
    InteractionLifecycle m_scanLifecycle{QStringLiteral("authenticator.screenScan")};
    platform::SerialQueue m_detector;
    // Raised by every show and hide; a scan that returns under another number is stale.
    quint64 m_transitionGen = 0;
    AuthenticatorPanelView *m_view = nullptr; // owned by the host's window
    std::shared_ptr<bool> m_refreshCancelled;
    ToolPanelHost m_host;
};

} // namespace tavrix
