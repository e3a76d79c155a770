#include "DAVev/Net/AccountStore.h"

#include "DAVev/Core/L10n.h"
#include "DAVev/Core/Log.h"
#include "DAVev/Net/CorvathV3SecureStoreError.h"
#include "DAVev/Net/TavrixV3Wire.h"
#include "Platform/Runtime/Preferences.h"
#include "Platform/Runtime/Scheduler.h"
#include "Platform/Workspace/Workspace.h"

namespace tavrix {

namespace {

const QString accountLogCategory = QStringLiteral("account");

// The message a failed sign-in leaves on the account page; nothing for a cancelled one.
std::optional<QString> signInFailureText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const CorvathNativeAuthV3Error &authError) {
        if (authError.kind() == CorvathNativeAuthV3Error::Kind::server || authError.kind() == CorvathNativeAuthV3Error::Kind::network)
            return authError.message();
    } catch (const CorvathNativeLoginFailure &webFailure) {
        if (webFailure.isCancelled())
            return std::nullopt;
        return webFailure.text();
    } catch (const CorvathV3SecureStoreError &storeError) {
        // Without this the user never learns that the keyring, not the password, is at fault.
        return storeError.errorDescription();
    } catch (...) {
    }
    return L("account.error.loginFail");
}

// What the log keeps of a failed sign-in: its cause, never what the user typed.
void logSignInFailure(std::exception_ptr error)
{
    QString cause;
    try {
        std::rethrow_exception(error);
    } catch (const CorvathNativeAuthV3Error &authError) {
        cause = authError.message().isEmpty() ? QString::fromUtf8(authError.what()) : authError.message();
    } catch (const CorvathNativeLoginFailure &webFailure) {
        if (webFailure.isCancelled()) {
            Log::event(accountLogCategory, QStringLiteral("sign-in cancelled"));
            return;
        }
        cause = webFailure.text();
    } catch (const CorvathV3SecureStoreError &storeError) {
        cause = QStringLiteral("the keyring: ") + storeError.errorDescription();
    } catch (const std::exception &other) {
        cause = QString::fromUtf8(other.what());
    } catch (...) {
        cause = QStringLiteral("an unknown error");
    }
    Log::error(accountLogCategory, QStringLiteral("sign-in failed: ") + cause);
}

AuthUser shownUser(const CorvathNativeUserV3 &user)
{
    return {user.userId, user.email, user.displayName};
}

} // namespace

AccountStore::AccountStore(const CorvathV3Environment &environment, platform::HttpTransport &http, platform::Keychain &keychain,
                           platform::Preferences &preferences, platform::Workspace &workspace, platform::Scheduler &scheduler,
                           QObject *parent)
    : QObject(parent),
      m_preferences(preferences),
      m_workspace(workspace),
      m_scheduler(scheduler),
      m_apiBaseURL(environment.baseURL),
      m_environmentID(environment.storageNamespace),
      m_sessionStore(KeychainCorvathV3SessionStore::defaultService, m_environmentID, preferences, keychain),
      m_client(environment.baseURL, http, [&scheduler] { return qint64(scheduler.now()); }),
      m_sessions(m_client, m_sessionStore, [&scheduler] { return qint64(scheduler.now()); }),
      m_api(environment.baseURL, m_sessions, http),
      m_service(m_api),
      m_callbackHandler(QStringLiteral("me.melnor.tavrix-signin.desktop"), QStringLiteral("me.melnor.tavrix"))
{
    restore();
}

QCoro::Task<void> AccountStore::restore()
{
    std::optional<CorvathNativeSessionV3> stored;
    try {
        stored = co_await m_sessionStore.loadSession();
    } catch (const CorvathV3SecureStoreError &error) {
        // Counts as no session; the item stays for the day the keyring opens again.
        Log::error(accountLogCategory, QStringLiteral("stored session unreadable: ") + error.errorDescription());
        setErrorText(error.errorDescription());
    }
    const bool valid = stored && stored->isUsable(m_environmentID);
    if (stored && !valid) {
        try {
            co_await m_sessionStore.clearSession();
        } catch (const CorvathV3SecureStoreError &) {
        }
    }
    m_hasNativeV3Session = valid;
    setBusy(false);
    loadCache();
    if (valid && (!m_user || m_user->userId != stored->user.userId)) {
        clearCache();
        setUser(shownUser(stored->user));
    }
    if (valid)
        co_await refreshV3();
}

QCoro::Task<void> AccountStore::login(QString email, QString password)
{
    return performLogin([this, email = email.trimmed(), password] { return m_client.login(email, password); });
}

QCoro::Task<void> AccountStore::performLogin(SignIn signIn)
{
    if (m_isBusy)
        co_return;
    setBusy(true);
    setErrorText(std::nullopt);
    const int startingEpoch = m_sessionEpoch;
    std::optional<CorvathNativeSessionV3> session;
    bool installed = false;
    std::exception_ptr failure;
    try {
        session = co_await signIn();
        // A sign-out while the sign-in ran wins over it.
        if (m_sessionEpoch == startingEpoch) {
            co_await m_sessions.install(*session);
            installed = true;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        logSignInFailure(failure);
        setErrorText(signInFailureText(failure));
    } else if (!installed) {
        co_await endUnwantedSession(*session);
    } else if (m_sessionEpoch == startingEpoch) {
        // (A sign-out during the install queued behind it and has cleared and revoked it.)
        ++m_sessionEpoch;
        m_hasNativeV3Session = true;
        setUser(shownUser(session->user));
        co_await refreshV3();
    }
    setBusy(false);
}

QCoro::Task<void> AccountStore::loginWithOAuth(CorvathOAuthProviderV3 provider)
{
    return performWebLogin(provider);
}

QCoro::Task<void> AccountStore::loginWithCorvath()
{
    return performWebLogin(std::nullopt);
}

QCoro::Task<void> AccountStore::performWebLogin(std::optional<CorvathOAuthProviderV3> provider)
{
    if (m_isBusy)
        co_return;
    m_webLogin = std::make_unique<CorvathNativeLogin>(m_client, [this](const QUrl &url) { return openBrowser(url); });
    m_webSignInProvider = provider;
    emit webSignInChanged();
    CorvathNativeLogin *attempt = m_webLogin.get();
    co_await performLogin([attempt, provider] { return attempt->run(provider); });
    m_webLogin.reset();
    m_webSignInProvider.reset();
    emit webSignInChanged();
}

std::optional<QString> AccountStore::openBrowser(const QUrl &url)
{
    if (std::optional<QString> error = m_callbackHandler.ensureRegistered())
        return error;
    const platform::LaunchOutcome outcome = m_workspace.openURL(url);
    return outcome.ok() ? std::nullopt : std::optional(outcome.error);
}

void AccountStore::cancelWebSignIn()
{
    if (m_webLogin)
        m_webLogin->cancel();
}

bool AccountStore::deliverWebSignInCallback(const QString &callbackURL)
{
    if (m_webLogin && m_webLogin->deliver(callbackURL))
        return true;
    Log::event(accountLogCategory, QStringLiteral("a sign-in callback arrived while no browser sign-in waited; dropped"));
    return false;
}

QCoro::Task<void> AccountStore::endUnwantedSession(const CorvathNativeSessionV3 &session)
{
    try {
        co_await m_client.revoke(session);
        Log::event(accountLogCategory, QStringLiteral("a session signed in after a sign-out was ended on the service"));
    } catch (const std::exception &error) {
        Log::error(accountLogCategory, QStringLiteral("a session signed in after a sign-out could not be ended: ") + QString::fromUtf8(error.what()));
    }
}

QCoro::Task<void> AccountStore::refresh()
{
    return refreshV3();
}

void AccountStore::refreshIfStale()
{
    if (!m_hasNativeV3Session || m_isRefreshing || m_scheduler.now() - m_lastRefreshAt < refreshTTL)
        return;
    refreshV3();
}

QCoro::Task<void> AccountStore::refreshV3()
{
    if (!m_hasNativeV3Session || m_isRefreshing)
        co_return;
    m_isRefreshing = true;
    m_lastRefreshAt = m_scheduler.now();
    setErrorText(std::nullopt);
    const int epoch = m_sessionEpoch;
    std::optional<TavrixV3Service::Me> me;
    std::optional<CorvathV3APIError> failure;
    try {
        me = co_await m_service.me();
    } catch (const CorvathV3APIError &error) {
        failure = error;
    } catch (...) {
        failure.reset();
    }
    if (m_hasNativeV3Session && epoch == m_sessionEpoch) {
        using Kind = CorvathV3APIError::Kind;
        // A renewal the service refused (403 of the session controller) ended the session as a 401 does.
        const bool sessionEnded = failure && failure->kind() == Kind::http
            && (failure->status() == 401 || (failure->status() == 403 && failure->requestId() == QLatin1String("native-auth")));
        if (me) {
            setUser(me->user);
            saveCache();
        } else if (sessionEnded) {
            co_await logout(SignOutReason::sessionExpired);
        } else if (!failure) {
            setErrorText(L("account.error.loginFail"));
        } else if (failure->kind() == Kind::http) {
            setErrorText(failure->message());
        } else if (failure->kind() == Kind::invalidResponse) {
            setErrorText(L("error.net.requestFail"));
        }
    }
    m_isRefreshing = false;
}

QCoro::Task<void> AccountStore::logout(SignOutReason reason)
{
    // A late 401 of work begun under an earlier session must not end the next one.
    if (reason == SignOutReason::sessionExpired && !m_hasNativeV3Session)
        co_return;
    emit signOutEvents(reason);
    ++m_sessionEpoch;
    m_hasNativeV3Session = false;
    setUser(std::nullopt);
    clearCache();
    std::exception_ptr failure;
    try {
        co_await m_sessions.signOut(true);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && reason == SignOutReason::userInitiated && !CorvathNativeSessionV3Controller::isRejectedRefresh(failure))
        reportSignOutFailure(failure);
}

void AccountStore::reportSignOutFailure(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const CorvathV3SecureStoreError &storeError) {
        Log::error(accountLogCategory, QStringLiteral("sign-out could not clear the keyring: ") + storeError.errorDescription());
        setErrorText(L("account.signout.keyringFailed", storeError.errorDescription()));
    } catch (const std::exception &other) {
        Log::error(accountLogCategory, QStringLiteral("sign-out could not reach the server: ") + QString::fromUtf8(other.what()));
        setErrorText(L("account.signout.serverFailed"));
    }
}

QCoro::Task<AuthorizationContext> AccountStore::favoritesAuthorizationContext()
{
    if (!m_hasNativeV3Session || !m_user)
        throw CorvathV3APIError::invalidResponse();
    const QString userId = m_user->userId;
    std::optional<AuthorizationContext> context;
    try {
        context = co_await m_sessions.authorizationContextFor(userId);
    } catch (...) {
        throw CorvathV3APIError::invalidResponse();
    }
    co_return AuthorizationContext(*context);
}

QCoro::Task<void> AccountStore::requireCurrentFavoritesAuthorization(AuthorizationContext context)
{
    if (!m_hasNativeV3Session || !m_user || m_user->userId != context.userId)
        throw CorvathV3APIError::invalidResponse();
    try {
        co_await m_sessions.requireCurrentAuthorizationContext(context);
    } catch (...) {
        throw CorvathV3APIError::invalidResponse();
    }
}

QCoro::Task<FavoriteListV3Wire> AccountStore::fetchV3Favorites(AuthorizationContext authorization)
{
    const QString path = QStringLiteral("/api/v3/tavrix/favorites");
    const std::optional<AuthorizationContext> given = authorization;
    FavoriteListV3Wire list = co_await m_api.get<FavoriteListV3Wire>(path, given);
    if (!list.isValid())
        throw CorvathV3APIError::invalidResponse();
    try {
        co_await m_sessions.requireCurrentAuthorizationContext(authorization);
    } catch (...) {
        throw CorvathV3APIError::invalidResponse();
    }
    co_return list;
}

QCoro::Task<void> AccountStore::putV3Favorites(QList<FavoriteV3Wire> favorites, QStringList groups, AuthorizationContext authorization)
{
    return m_service.putFavorites(std::move(favorites), std::move(groups), std::move(authorization));
}

void AccountStore::openWeb(const QString &path)
{
    QString rest = path.startsWith(QLatin1Char('/')) ? path.mid(1) : path;
    const qsizetype question = rest.indexOf(QLatin1Char('?'));
    QUrl url = m_apiBaseURL;
    url.setPath(QLatin1Char('/') + rest.left(question < 0 ? rest.size() : question));
    if (question >= 0)
        url.setQuery(rest.mid(question + 1));
    m_workspace.openURL(url);
}

QString AccountStore::accountCacheKey(const QString &field, const QString &environmentID)
{
    if (environmentID == QLatin1String("production"))
        return QStringLiteral("tv.acct.") + field;
    return QStringLiteral("tv.env.") + environmentID + QStringLiteral(".acct.") + field;
}

void AccountStore::loadCache()
{
    if (!m_hasNativeV3Session)
        return;
    const std::optional<QString> userId = m_preferences.stringValue(accountCacheKey(QStringLiteral("userId"), m_environmentID));
    const std::optional<QString> email = m_preferences.stringValue(accountCacheKey(QStringLiteral("email"), m_environmentID));
    if (!userId || !email)
        return;
    setUser(AuthUser{*userId, *email, m_preferences.stringValue(accountCacheKey(QStringLiteral("displayName"), m_environmentID))});
}

void AccountStore::saveCache()
{
    const auto write = [this](const char *field, const std::optional<QString> &value) {
        const QString key = accountCacheKey(QString::fromLatin1(field), m_environmentID);
        if (value)
            m_preferences.set(key, *value);
        else
            m_preferences.remove(key);
    };
    write("userId", m_user ? std::optional(m_user->userId) : std::nullopt);
    write("email", m_user ? std::optional(m_user->email) : std::nullopt);
    write("displayName", m_user ? m_user->displayName : std::nullopt);
}

void AccountStore::clearCache()
{
    for (const char *field : {"userId", "email", "displayName"})
        m_preferences.remove(accountCacheKey(QString::fromLatin1(field), m_environmentID));
}

void AccountStore::setUser(std::optional<AuthUser> user)
{
    if (m_user == user)
        return;
    m_user = std::move(user);
    emit userChanged();
}

void AccountStore::setBusy(bool busy)
{
    if (m_isBusy == busy)
        return;
    m_isBusy = busy;
    emit busyChanged();
}

void AccountStore::setErrorText(std::optional<QString> text)
{
    if (m_errorText == text)
        return;
    m_errorText = std::move(text);
    emit errorTextChanged();
}

} // namespace tavrix
