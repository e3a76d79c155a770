#pragma once

#include "DAVev/Favorites/Favorite.h"
#include "DAVev/Net/AuthorizationContext.h"
#include "DAVev/Net/SignOutReason.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QStringList>

namespace tavrix {

// The signed-in account as the favourites sync reaches it. Every asynchronous member fails
// with CorvathV3APIError; the two authorisation members fail with `invalidResponse` when the
// session is gone or belongs to someone else.
class FavoritesSyncAccount {
public:
    struct Favorites {
        QList<Favorite> favorites;
        QStringList groups;
    };

    virtual ~FavoritesSyncAccount() = default;

    virtual bool isLoggedIn() const = 0;
    virtual QCoro::Task<AuthorizationContext> favoritesAuthorizationContext() = 0;
    virtual QCoro::Task<void> requireCurrentFavoritesAuthorization(AuthorizationContext context) = 0;
    virtual QCoro::Task<Favorites> fetchV3Favorites(AuthorizationContext authorization) = 0;
    virtual QCoro::Task<void> putV3Favorites(QList<Favorite> favorites, QStringList groups, AuthorizationContext authorization) = 0;
    virtual QCoro::Task<void> logout(SignOutReason reason) = 0;
};

} // namespace tavrix
