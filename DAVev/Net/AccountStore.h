#pragma once

#include "DAVev/Net/AuthUser.h"
#include "DAVev/Net/AuthorizationContext.h"
#include "DAVev/Net/CorvathNativeAuthV3Client.h"
#include "DAVev/Net/CorvathNativeLogin.h"
#include "DAVev/Net/CorvathNativeSessionV3Controller.h"
#include "DAVev/Net/CorvathV3APIClient.h"
#include "DAVev/Net/CorvathV3Environment.h"
#include "DAVev/Net/KeychainCorvathV3SessionStore.h"
#include "DAVev/Net/SignOutReason.h"
#include "DAVev/Net/TavrixV3Service.h"
#include "DAVev/Net/TavrixV3Wire.h"
#include "Platform/Application/XdgSchemeHandler.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace tavrix {

namespace platform {
class HttpTransport;
class Keychain;
class Preferences;
class Scheduler;
class Workspace;
} // namespace platform

// Who is signed in to the web service, for the whole process: the published user, the busy
// flag and the message the account page shows, a copy of the user in the preferences so the
// account shows at once at launch, and the rules for refreshing and signing out. The session
// itself lives in the session controller this store creates. Main thread only.
class AccountStore : public QObject {
    Q_OBJECT
public:
    using SignOutReason = tavrix::SignOutReason;

    static constexpr double refreshTTL = 1800;

    // Reads the stored session at once; until that read ends `isBusy` is true.
    AccountStore(const CorvathV3Environment &environment, platform::HttpTransport &http, platform::Keychain &keychain,
                 platform::Preferences &preferences, platform::Workspace &workspace, platform::Scheduler &scheduler,
                 QObject *parent = nullptr);

    const std::optional<AuthUser> &user() const { return m_user; }
    bool isLoggedIn() const { return m_user.has_value(); }
    bool isBusy() const { return m_isBusy; }
    const std::optional<QString> &errorText() const { return m_errorText; }
    // The provider of the browser sign-in that waits for its callback.
    const std::optional<CorvathOAuthProviderV3> &webSignInProvider() const { return m_webSignInProvider; }
    bool isRefreshing() const { return m_isRefreshing; }
    CorvathNativeSessionV3Controller &nativeSessionController() { return m_sessions; }

    // The password sign-in; the e-mail is trimmed, the password used as typed. Ignored while busy.
    QCoro::Task<void> login(QString email, QString password);
    // Sign-ins in the default browser, through a provider or the service's own page. Ignored while busy.
    QCoro::Task<void> loginWithOAuth(CorvathOAuthProviderV3 provider);
    QCoro::Task<void> loginWithCorvath();
    // Ends a browser sign-in's wait as cancelled.
    void cancelWebSignIn();
    // A callback address forwarded by a second start; false when no browser sign-in waits.
    bool deliverWebSignInCallback(const QString &callbackURL);
    // Reads the account now, unless signed out or a refresh already runs.
    QCoro::Task<void> refresh();
    // Starts a refresh when signed in, none runs and the last began at least 1800 s ago.
    void refreshIfStale();
    QCoro::Task<void> logout(SignOutReason reason);

    // Authorisation for one favourites sync run; every failure is `CorvathV3APIError::invalidResponse`.
    QCoro::Task<AuthorizationContext> favoritesAuthorizationContext();
    QCoro::Task<void> requireCurrentFavoritesAuthorization(AuthorizationContext context);
    // The user's favourites as the service lists them, once the list keeps every rule.
    QCoro::Task<FavoriteListV3Wire> fetchV3Favorites(AuthorizationContext authorization);
    // The upload through the account's service; the list the service answers with is checked, then dropped.
    QCoro::Task<void> putV3Favorites(QList<FavoriteV3Wire> favorites, QStringList groups, AuthorizationContext authorization);

    // A page of the web service in the default browser: one leading "/" dropped, the part up to
    // "?" as path, the rest as query.
    void openWeb(const QString &path);

    // "tv.acct.<field>" in production, "tv.env.<namespace>.acct.<field>" elsewhere.
    static QString accountCacheKey(const QString &field, const QString &environmentID);

signals:
    void userChanged();
    void busyChanged();
    void errorTextChanged();
    void webSignInChanged();
    // Sent first thing in a sign-out, while `user` is still the signed-in user.
    void signOutEvents(AccountStore::SignOutReason reason);

private:
    using SignIn = std::function<QCoro::Task<CorvathNativeSessionV3>()>;

    QCoro::Task<void> restore();
    QCoro::Task<void> performLogin(SignIn signIn);
    QCoro::Task<void> performWebLogin(std::optional<CorvathOAuthProviderV3> provider);
    std::optional<QString> openBrowser(const QUrl &url);
    QCoro::Task<void> refreshV3();
    QCoro::Task<void> endUnwantedSession(const CorvathNativeSessionV3 &session);
    void reportSignOutFailure(std::exception_ptr error);
    void loadCache();
    void saveCache();
    void clearCache();
    void setUser(std::optional<AuthUser> user);
    void setBusy(bool busy);
    void setErrorText(std::optional<QString> text);

    platform::Preferences &m_preferences;
    platform::Workspace &m_workspace;
    platform::Scheduler &m_scheduler;
    QUrl m_apiBaseURL;
    QString m_environmentID;
    KeychainCorvathV3SessionStore m_sessionStore;
    CorvathNativeAuthV3Client m_client;
    CorvathNativeSessionV3Controller m_sessions;
    CorvathV3APIClient m_api;
    TavrixV3Service m_service;
    platform::XdgSchemeHandler m_callbackHandler;
    std::unique_ptr<CorvathNativeLogin> m_webLogin;
    std::optional<CorvathOAuthProviderV3> m_webSignInProvider;

    std::optional<AuthUser> m_user;
    bool m_isBusy = true;
    std::optional<QString> m_errorText;
    bool m_hasNativeV3Session = false;
    int m_sessionEpoch = 0;
    double m_lastRefreshAt = 0;
    bool m_isRefreshing = false;
};

} // namespace tavrix
