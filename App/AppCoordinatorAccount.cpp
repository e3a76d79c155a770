#include "App/AppCoordinator.h"

#include "App/AppCoordinatorPanelNames.h"
#include "DAVev/Authenticator/AuthenticatorPanelController.h"
#include "DAVev/Authenticator/AuthenticatorStore.h"
#include "DAVev/Binding/FeatureID.h"
#include "DAVev/Clipboard/ClipboardController.h"
#include "DAVev/Core/FrontmostAppTracker.h"
#include "DAVev/Core/L10n.h"
#include "DAVev/Core/Log.h"
#include "DAVev/Favorites/BookmarkCapturePanelController.h"
#include "DAVev/Favorites/FavoritesHub.h"
#include "DAVev/Favorites/FavoritesPanelController.h"
#include "DAVev/Lifecycle/PanelInteractionLifecycle.h"
#include "DAVev/Net/AccountStore.h"
#include "DAVev/Panel/ThemeStore.h"
#include "DAVev/Routing/Launcher.h"
#include "DAVev/UI/ToastController.h"
#include "Platform/Desktop/DesktopSettings.h"
#include "Platform/Secrets/SecretServiceKeychain.h"

namespace tavrix {

using namespace appcoordinator;

namespace {

// A save under way when the app quits is let finish, and a failed one tried once more, within
// one keyring call's time-out. What is still not on disk then the save ledger says at the end.
QCoro::Task<void> finishVaultSave(AuthenticatorStore *store, std::function<void(bool)> answer)
{
    co_await store->finishSaving(platform::SecretServiceKeychain::callTimeout);
    answer(false);
}

} // namespace

void AppCoordinator::wireAuthenticator()
{
    AccountStore *account = m_account.get();
    AuthenticatorStore *authenticator = m_authenticator.get();
    authenticator->setIsLoggedInProvider([account] { return account->isLoggedIn(); });
    authenticator->setUserIdProvider([account] {
        return account->user() ? std::optional<QString>(account->user()->userId) : std::nullopt;
    });
    // The vault follows the signed-in user: loaded for each new one, kept or forgotten at sign-out.
    auto lastUser = std::make_shared<std::optional<QString>>();
    const auto followUser = [this, account, authenticator, lastUser] {
        const auto user = account->user() ? std::optional<QString>(account->user()->userId) : std::nullopt;
        if (user == *lastUser)
            return;
        *lastUser = user;
        if (!user)
            return;
        authenticator->loadCache();
        // A panel shown before the sign-in was known ran no refresh for that show.
        if (m_authenticatorPanel && m_authenticatorPanel->interaction().isActive())
            authenticator->refresh();
    };
    registerQuitParticipant({
        .name = QStringLiteral("vault"),
        .bound = platform::SecretServiceKeychain::callTimeout + 1,
        .ask = [authenticator](QuitReason, std::function<void(bool)> answer) { finishVaultSave(authenticator, std::move(answer)); },
    });
    connect(account, &AccountStore::userChanged, authenticator, followUser);
    connect(account, &AccountStore::signOutEvents, authenticator, [authenticator](AccountStore::SignOutReason reason) {
        if (reason == AccountStore::SignOutReason::sessionExpired) {
            authenticator->resetSession();
        } else if (authenticator->hasUnsynced()) {
            Log::event(QStringLiteral("auth"), QStringLiteral("sign-out with unsynced vault \u2014 encrypted cache retained"));
            authenticator->resetSession();
        } else {
            authenticator->clearLocalCache();
        }
    });
    followUser();
}

// Made at the first toggle; its codes are copied as concealed items that clear themselves.
void AppCoordinator::buildAuthenticatorPanel()
{
    m_switchboard.addLazy(authenticatorName, [this] {
        m_authenticatorPanel = traced("authenticatorPanel", std::make_unique<AuthenticatorPanelController>(
                                                                *m_authenticator, *m_theme,
                                                                AuthenticatorPanelController::Services{
                                                                    .scheduler = m_services.scheduler,
                                                                    .screens = m_services.screens,
                                                                    .rememberFocus = &PanelInteractionLifecycle::rememberFrontmost,
                                                                    .copy = [this](const QString &text) { m_clipboard->copyEphemeral(text); },
                                                                    .reduceMotion = &platform::DesktopSettings::reduceMotion,
                                                                    .screenGrabber = m_services.screenGrabber,
                                                                    .copySensitive =
                                                                        [this](const QString &text, double lifetime) {
                                                                            m_clipboard->copyEphemeral(text, lifetime);
                                                                        },
                                                                }));
        m_authenticatorPanel->onOpenAccount = [this] { openSettings(); };
        return PanelSwitchboard::of(*m_authenticatorPanel);
    });
    registerPanelToggle(FeatureID::authenticator, authenticatorName);
}

// Both made at their first toggle, with the store if nothing made it yet. Closing the
// favourites with Escape leads back to the capture panel.
void AppCoordinator::buildFavorites()
{
    m_switchboard.addLazy(bookmarkName, [this] {
        m_bookmarkPanel = traced("bookmarkPanel", std::make_unique<BookmarkCapturePanelController>(
                                                      m_favorites->store(), *m_theme,
                                                      BookmarkCapturePanelController::Services{
                                                          .host = {m_services.scheduler, m_services.screens,
                                                                   &PanelInteractionLifecycle::rememberFrontmost},
                                                          .reader = m_favorites->pageReader(),
                                                          .frontmost = [] { return FrontmostAppTracker::shared().lastApp(); },
                                                      },
                                                      BookmarkCapturePanelController::Callbacks{
                                                          .onResult = [this](BookmarkAddResult result) { showBookmarkResult(result); },
                                                          .onShowFavorites = [this] { m_switchboard.toggle(favoritesName, toolHideOrder); },
                                                          .onImport = [this](BookmarkBrowser browser) { m_favorites->importBookmarks(browser); },
                                                          .onSync = [this](FavoritesSync::Mode mode) { m_favorites->syncFavorites(mode); },
                                                      }));
        return PanelSwitchboard::of(*m_bookmarkPanel);
    });
    m_switchboard.addLazy(favoritesName, [this] {
        m_favoritesPanel = traced("favoritesPanel", std::make_unique<FavoritesPanelController>(
                                                        m_favorites->store(), *m_theme,
                                                        FavoritesPanelController::Services{
                                                            .scheduler = m_services.scheduler,
                                                            .screens = m_services.screens,
                                                            .pasteboard = m_services.pasteboard,
                                                            .launcher = *m_launcher,
                                                            .icons = FavoritesPanelController::iconsFrom(m_favorites->favicons()),
                                                            .toast = [this](const QString &text, const QString &symbol) { m_toast->show(text, symbol); },
                                                        }));
        m_favoritesPanel->onUserClose = [this] {
            m_switchboard.build(bookmarkName);
            m_bookmarkPanel->show();
        };
        return PanelSwitchboard::of(*m_favoritesPanel);
    });
    registerPanelToggle(FeatureID::bookmark, bookmarkName);
}

void AppCoordinator::showBookmarkResult(BookmarkAddResult result)
{
    switch (result) {
    case BookmarkAddResult::added:
        // What is not on disk is not said to be kept.
        if (m_favorites->store().saveState().failing())
            m_toast->show(FavoritesHub::saveFailedText(), QStringLiteral("exclamationmark.triangle.fill"));
        else
            m_toast->show(L("bookmark.added.hud"), QStringLiteral("checkmark.circle.fill"));
        break;
    case BookmarkAddResult::duplicate: m_toast->show(L("bookmark.error.duplicate"), QStringLiteral("bookmark.fill")); break;
    case BookmarkAddResult::empty: break;
    }
}

} // namespace tavrix
