#include "DAVev/Favorites/FavoriteWire.h"

namespace tavrix {

FavoriteV3Wire FavoriteWire::from(const Favorite &favorite)
{
    return {favorite.cloudId.value_or(favorite.id.toString(QUuid::WithoutBraces).toLower()),
            favorite.url,
            favorite.title,
            favorite.group,
            favorite.pinned,
            favorite.createdAt};
}

std::optional<Favorite> FavoriteWire::favorite(const FavoriteV3Wire &wire)
{
    const std::optional<QUuid> localId = wire.localID();
    if (!localId)
        return std::nullopt;
    return Favorite{*localId, wire.id.trimmed(), wire.url, wire.title, wire.group, wire.pinned, wire.createdAt};
}

std::optional<QList<Favorite>> FavoriteWire::validatedFavorites(const FavoriteListV3Wire &list)
{
    if (!list.isValid())
        return std::nullopt;
    QList<Favorite> result;
    for (const FavoriteV3Wire &wire : list.favorites)
        result << *favorite(wire);
    return result;
}

} // namespace tavrix
