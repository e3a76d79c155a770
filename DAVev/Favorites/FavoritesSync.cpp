#include "DAVev/Favorites/FavoritesSync.h"

#include "DAVev/Core/L10n.h"
#include "DAVev/Favorites/FavoritesStore.h"
#include "DAVev/Favorites/FavoritesSyncAccount.h"
#include "DAVev/Net/CorvathV3APIError.h"

#include <QSet>

#include <optional>

namespace tavrix {

namespace {

using Outcome = FavoritesSync::Outcome;

QString syncFailedText()
{
    return L10n::string(QStringLiteral("bookmark.sync.failed"));
}

// Clears the busy flag on every way out of a run.
class SyncingFlag {
public:
    explicit SyncingFlag(bool &flag) : m_flag(flag) { m_flag = true; }
    ~SyncingFlag() { m_flag = false; }
    SyncingFlag(const SyncingFlag &) = delete;
    SyncingFlag &operator=(const SyncingFlag &) = delete;

private:
    bool &m_flag;
};

QCoro::Task<int> uploadLocal(FavoritesStore &store, FavoritesSyncAccount &account, AuthorizationContext context)
{
    const QList<Favorite> favorites = store.favorites();
    co_await account.putV3Favorites(favorites, store.groups(), context);
    co_await account.requireCurrentFavoritesAuthorization(context);
    co_return int(favorites.size());
}

QCoro::Task<int> takeRemote(FavoritesStore &store, FavoritesSyncAccount &account, AuthorizationContext context)
{
    const FavoritesSyncAccount::Favorites remote = co_await account.fetchV3Favorites(context);
    co_await account.requireCurrentFavoritesAuthorization(context);
    store.replace(remote.favorites, remote.groups);
    co_return int(remote.favorites.size());
}

// The store keeps what changed while the upload ran: its state at the end is merged with the
// download again, which gives the uploaded lists when nothing changed.
QCoro::Task<int> mergeBoth(FavoritesStore &store, FavoritesSyncAccount &account, AuthorizationContext context)
{
    const FavoritesSyncAccount::Favorites remote = co_await account.fetchV3Favorites(context);
    co_await account.requireCurrentFavoritesAuthorization(context);
    const FavoritesSync::Lists merged = FavoritesSync::unionOf(store.favorites(), store.groups(), remote.favorites, remote.groups);
    co_await account.putV3Favorites(merged.favorites, merged.groups, context);
    co_await account.requireCurrentFavoritesAuthorization(context);
    const FavoritesSync::Lists current = FavoritesSync::unionOf(store.favorites(), store.groups(), remote.favorites, remote.groups);
    store.replace(current.favorites, current.groups);
    co_return int(merged.favorites.size());
}

QCoro::Task<int> runMode(FavoritesSync::Mode mode, FavoritesStore &store, FavoritesSyncAccount &account, AuthorizationContext context)
{
    switch (mode) {
    case FavoritesSync::Mode::localWins:
        co_return co_await uploadLocal(store, account, context);
    case FavoritesSync::Mode::remoteWins:
        co_return co_await takeRemote(store, account, context);
    case FavoritesSync::Mode::merge:
        break;
    }
    co_return co_await mergeBoth(store, account, context);
}

// A 401 signs out only when the session that was refused is still the current one.
QCoro::Task<Outcome> afterRejection(FavoritesSyncAccount &account, std::optional<AuthorizationContext> context)
{
    if (!context)
        co_return Outcome::failed(syncFailedText());
    bool current = true;
    try {
        co_await account.requireCurrentFavoritesAuthorization(*context);
    } catch (...) {
        current = false;
    }
    if (!current)
        co_return Outcome::failed(syncFailedText());
    co_await account.logout(SignOutReason::sessionExpired);
    co_return Outcome::notLoggedIn();
}

Outcome outcomeOf(const CorvathV3APIError &error)
{
    switch (error.kind()) {
    case CorvathV3APIError::Kind::http:
    case CorvathV3APIError::Kind::network:
        return Outcome::failed(error.message());
    case CorvathV3APIError::Kind::invalidResponse:
        break;
    }
    return Outcome::failed(L10n::string(QStringLiteral("error.net.requestFail")));
}

} // namespace

QString FavoritesSync::Outcome::message() const
{
    switch (m_kind) {
    case Kind::ok:
        return Lp(QStringLiteral("bookmark.sync.done"), m_total);
    case Kind::notLoggedIn:
        return L10n::string(QStringLiteral("bookmark.sync.notLoggedIn"));
    case Kind::failed:
        break;
    }
    return m_message;
}

QCoro::Task<FavoritesSync::Outcome> FavoritesSync::sync(Mode mode)
{
    if (!m_account.isLoggedIn())
        co_return Outcome::notLoggedIn();
    if (m_isSyncing)
        co_return Outcome::failed(syncFailedText());
    const SyncingFlag syncing(m_isSyncing);
    std::optional<AuthorizationContext> context;
    std::optional<CorvathV3APIError> failure;
    try {
        context = co_await m_account.favoritesAuthorizationContext();
        co_return Outcome::ok(co_await runMode(mode, m_store, m_account, *context));
    } catch (const CorvathV3APIError &error) {
        failure = error;
    } catch (...) {
        co_return Outcome::failed(syncFailedText());
    }
    if (failure->status() == 401)
        co_return co_await afterRejection(m_account, context);
    co_return outcomeOf(*failure);
}

FavoritesSync::Lists FavoritesSync::unionOf(const QList<Favorite> &local, const QStringList &localGroups, const QList<Favorite> &remote,
                                            const QStringList &remoteGroups)
{
    Lists merged{local, localGroups};
    QSet<QString> addresses;
    QSet<QUuid> ids;
    for (const Favorite &favorite : local) {
        addresses.insert(FavoritesStore::normalizedURL(favorite.url));
        ids.insert(favorite.id);
    }
    for (const Favorite &favorite : remote) {
        const QString address = FavoritesStore::normalizedURL(favorite.url);
        if (addresses.contains(address) || ids.contains(favorite.id))
            continue;
        addresses.insert(address);
        ids.insert(favorite.id);
        merged.favorites << favorite;
    }
    QSet<QString> names(localGroups.cbegin(), localGroups.cend());
    for (const QString &group : remoteGroups) {
        if (!names.contains(group)) {
            names.insert(group);
            merged.groups << group;
        }
    }
    return merged;
}

} // namespace tavrix
