#pragma once

#include "DAVev/Favorites/Favorite.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

namespace tavrix {

class FavoritesStore;
class FavoritesSyncAccount;

// Synchronises the favourites store with the signed-in account's list, one run at a time:
// upload the local lists, take the service's, or merge both and upload the merge. The store
// changes only as the last step of a run that succeeded. Main thread only.
class FavoritesSync {
public:
    enum class Mode { localWins, remoteWins, merge };

    class Outcome {
    public:
        enum class Kind { ok, failed, notLoggedIn };

        static Outcome ok(int total) { return Outcome(Kind::ok, total, {}); }
        static Outcome failed(QString message) { return Outcome(Kind::failed, 0, std::move(message)); }
        static Outcome notLoggedIn() { return Outcome(Kind::notLoggedIn, 0, {}); }

        Kind kind() const { return m_kind; }
        int total() const { return m_total; }
        // The toast's text in the current language and locale.
        QString message() const;
        bool isSuccess() const { return m_kind == Kind::ok; }
        bool operator==(const Outcome &) const = default;

    private:
        Outcome(Kind kind, int total, QString message) : m_kind(kind), m_total(total), m_message(std::move(message)) {}

        Kind m_kind;
        int m_total;
        QString m_message;
    };

    struct Lists {
        QList<Favorite> favorites;
        QStringList groups;
    };

    FavoritesSync(FavoritesStore &store, FavoritesSyncAccount &account) : m_store(store), m_account(account) {}

    QCoro::Task<Outcome> sync(Mode mode);

    // The local lists unchanged, then each remote favourite whose address and id are both new
    // and each remote group not yet listed, in the service's order.
    static Lists unionOf(const QList<Favorite> &local, const QStringList &localGroups, const QList<Favorite> &remote,
                         const QStringList &remoteGroups);

private:
    FavoritesStore &m_store;
    FavoritesSyncAccount &m_account;
    bool m_isSyncing = false;
};

} // namespace tavrix
