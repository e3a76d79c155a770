#pragma once

#include "DAVev/Favorites/BookmarkImportError.h"
#include "DAVev/Favorites/BookmarkReadBudget.h"
#include "DAVev/Favorites/ImportedBookmark.h"

#include <QByteArray>
#include <QList>

#include <variant>

namespace tavrix {

// The bookmarks of a Chromium-family "Bookmarks" document: the roots "bookmark_bar", "other"
// and "synced" in this order, each bookmark with its innermost folder's name ("" directly in a
// root). `parseFailed` when the bytes are no JSON, or no object with a "roots" object;
// `tooDeep` when folders nest deeper than `maxFolderDepth`. Reads the document as it is parsed,
// without building its tree, so that a large file reads quickly; what it ignores costs no
// memory however deep it nests. Where a key repeats, its last value counts. `stopped` when the
// budget runs out or is stopped from outside before the walk ends.
class ChromeBookmarks {
public:
    static constexpr int maxFolderDepth = 100'000;

    static std::variant<QList<ImportedBookmark>, BookmarkImportError> read(const QByteArray &bytes,
                                                                          const BookmarkReadBudget &budget = BookmarkReadBudget());
};

} // namespace tavrix
