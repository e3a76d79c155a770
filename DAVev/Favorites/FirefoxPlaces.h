#pragma once

#include "DAVev/Favorites/BookmarkImportError.h"
#include "DAVev/Favorites/BookmarkReadBudget.h"
#include "DAVev/Favorites/ImportedBookmark.h"

#include <QList>
#include <QString>

#include <variant>

namespace tavrix {

// The bookmarks of a Firefox profile's "places.sqlite". A running Firefox keeps the database
// locked, so the file and its "-wal" are copied into a private folder under the cache folder
// (removed again whatever happens) and the copy is read, read-only, with one query. Roots come
// in the order toolbar, menu, unfiled, mobile and children by position; a bookmark directly in
// a root has no group, one in a folder the innermost folder's title. Tags, separators and
// "place:" queries are left out; a loop of parents is cut. The query stops when `budget` is over.
class FirefoxPlaces {
public:
    // Each of the two files; a larger one is not read.
    static constexpr qint64 maxFileBytes = qint64(1) << 30;

    static std::variant<QList<ImportedBookmark>, BookmarkImportError> read(const QString &profileFolder,
                                                                          const BookmarkReadBudget &budget = BookmarkReadBudget());
    // "$XDG_CACHE_HOME/Tavrix", where the private copies are made.
    static QString cacheFolder();
};

} // namespace tavrix
