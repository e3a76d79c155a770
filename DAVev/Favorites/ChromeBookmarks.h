#pragma once

#include "DAVev/Favorites/ImportedBookmark.h"

#include <QByteArray>
#include <QList>

#include <optional>

namespace tavrix {

// The bookmarks of a Chromium-family "Bookmarks" document: the roots "bookmark_bar", "other"
// and "synced" in this order, each bookmark with its innermost folder's name ("" directly in a
// root). Nothing when the bytes are no JSON, or no object with a "roots" object. Reads the
// document as it is parsed, without building its tree, so that a large file reads quickly and
// any depth of folders reads; where a key repeats, its last value counts.
class ChromeBookmarks {
public:
    static std::optional<QList<ImportedBookmark>> read(const QByteArray &bytes);
};

} // namespace tavrix
