#include "DAVev/Favorites/FavoritesAccount.h"

#include "DAVev/Favorites/FavoriteWire.h"
#include "DAVev/Net/AccountStore.h"

namespace tavrix {

bool FavoritesAccount::isLoggedIn() const
{
    return m_account.isLoggedIn();
}

QCoro::Task<AuthorizationContext> FavoritesAccount::favoritesAuthorizationContext()
{
    return m_account.favoritesAuthorizationContext();
}

QCoro::Task<void> FavoritesAccount::requireCurrentFavoritesAuthorization(AuthorizationContext context)
{
    return m_account.requireCurrentFavoritesAuthorization(std::move(context));
}

QCoro::Task<FavoritesSyncAccount::Favorites> FavoritesAccount::fetchV3Favorites(AuthorizationContext authorization)
{
    const FavoriteListV3Wire list = co_await m_account.fetchV3Favorites(std::move(authorization));
    // The account hands out only lists that keep every rule.
    co_return Favorites{*FavoriteWire::validatedFavorites(list), list.groups};
}

QCoro::Task<void> FavoritesAccount::putV3Favorites(QList<Favorite> favorites, QStringList groups, AuthorizationContext authorization)
{
    QList<FavoriteV3Wire> wires;
    for (const Favorite &favorite : favorites)
        wires << FavoriteWire::from(favorite);
    return m_account.putV3Favorites(std::move(wires), std::move(groups), std::move(authorization));
}

QCoro::Task<void> FavoritesAccount::logout(SignOutReason reason)
{
    return m_account.logout(reason);
}

} // namespace tavrix
