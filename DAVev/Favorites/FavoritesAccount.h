#pragma once

#include "DAVev/Favorites/FavoritesSyncAccount.h"

namespace tavrix {

class AccountStore;

// The process's account as the favourites sync reaches it: the account's favourites calls in
// the store's records.
class FavoritesAccount : public FavoritesSyncAccount {
public:
    explicit FavoritesAccount(AccountStore &account) : m_account(account) {}

    bool isLoggedIn() const override;
    QCoro::Task<AuthorizationContext> favoritesAuthorizationContext() override;
    QCoro::Task<void> requireCurrentFavoritesAuthorization(AuthorizationContext context) override;
    QCoro::Task<Favorites> fetchV3Favorites(AuthorizationContext authorization) override;
    QCoro::Task<void> putV3Favorites(QList<Favorite> favorites, QStringList groups, AuthorizationContext authorization) override;
    QCoro::Task<void> logout(SignOutReason reason) override;

private:
    AccountStore &m_account;
};

} // namespace tavrix
