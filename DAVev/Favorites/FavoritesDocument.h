#pragma once

#include "DAVev/Core/UnreadRecords.h"
#include "DAVev/Favorites/Favorite.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

namespace tavrix {

// "favorites.json": {"favorites":[…],"groups":[…]}. Each favourite carries "id" (8-4-4-4-12,
// written upper case, read in either case), "cloudId" (only when there is one; absent or null
// reads as none), "url", "title", "group", "pinned" and "createdAt" (seconds since 2001).
// Reading is strict: a favourite or group with a missing key or a wrong type is set aside (and
// written back after the others), and a document without both lists is undecodable (`decode`
// throws JsonReader::Error); unknown keys are ignored.
struct FavoritesDocument {
    QList<Favorite> favorites;
    QStringList groups;
    UnreadRecords unreadFavorites = {};
    UnreadRecords unreadGroups = {};

    QByteArray encode() const;
    // What one favourite, or one group name, adds to the encoded document, its comma included.
    static qsizetype encodedSize(const Favorite &favorite);
    static qsizetype encodedSize(const QString &group);
    static FavoritesDocument decode(const QByteArray &bytes);
};

} // namespace tavrix
