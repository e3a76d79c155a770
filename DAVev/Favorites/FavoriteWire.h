#pragma once

#include "DAVev/Favorites/Favorite.h"
#include "DAVev/Net/TavrixV3Wire.h"

#include <QList>

#include <optional>

namespace tavrix {

// Maps the web service's favourite records to the favourites the store keeps, and back.
class FavoriteWire {
public:
    // A local favourite as it is uploaded: its cloud id, else its own UUID in lower case.
    static FavoriteV3Wire from(const Favorite &favorite);
    // The local favourite `wire` gives, or nothing when it breaks a rule.
    static std::optional<Favorite> favorite(const FavoriteV3Wire &wire);
    // The local favourites in the list's order, or nothing when the list breaks any rule.
    static std::optional<QList<Favorite>> validatedFavorites(const FavoriteListV3Wire &list);
};

} // namespace tavrix
