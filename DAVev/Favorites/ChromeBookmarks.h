#pragma once

#include "DAVev/Favorites/ImportedBookmark.h"

#include <QList>

#include <nlohmann/json.hpp>

#include <optional>

namespace tavrix {

// The bookmarks of a Chromium-family "Bookmarks" document: the roots "bookmark_bar", "other"
// and "synced" in this order, each bookmark with its innermost folder's name ("" directly in a
// root). Nothing when the document is no object with a "roots" object. Walks with a stack of
// its own, so that any depth of folders reads.
class ChromeBookmarks {
public:
    static std::optional<QList<ImportedBookmark>> collect(const nlohmann::json &document);
};

} // namespace tavrix
