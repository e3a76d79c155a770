#include "DAVev/Net/TavrixV3Service.h"

#include "DAVev/Net/CorvathV3APIClient.h"

namespace tavrix {

QCoro::Task<TavrixV3Service::Me> TavrixV3Service::me()
{
    const QString path = QStringLiteral("/api/v3/tavrix/me");
    const TavrixMeV3Wire wire = co_await m_api.get<TavrixMeV3Wire>(path);
    if (!wire.user.isValid())
        throw CorvathV3APIError::invalidResponse();
    co_return Me{AuthUser{wire.user.userId, wire.user.email, wire.user.displayName}};
}

QCoro::Task<void> TavrixV3Service::putFavorites(QList<FavoriteV3Wire> favorites, QStringList groups, AuthorizationContext context)
{
    FavoritesPayloadV3 payload{std::move(favorites), std::move(groups)};
    const QString path = QStringLiteral("/api/v3/tavrix/favorites");
    const nlohmann::json body = payload.toJson();
    const std::optional<QString> noIdempotencyKey;
    const std::optional<AuthorizationContext> authorization = context;
    const FavoriteListV3Wire answer = co_await m_api.put<FavoriteListV3Wire>(path, body, noIdempotencyKey, authorization);
    if (!answer.isValid())
        throw CorvathV3APIError::invalidResponse();
}

} // namespace tavrix
