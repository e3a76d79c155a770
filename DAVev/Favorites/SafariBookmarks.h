#pragma once

#include "DAVev/Favorites/ImportedBookmark.h"

#include <QByteArray>
#include <QList>

#include <optional>

namespace tavrix {

// The bookmarks of a Safari property list (XML or binary): each leaf with its innermost
// folder's title as group, the bookmarks bar and menu adding none, the Reading List left out.
// Nothing when the bytes are no property list with a dictionary at the top. Walks with a stack
// of its own.
class SafariBookmarks {
public:
    static std::optional<QList<ImportedBookmark>> read(const QByteArray &bytes);
};

} // namespace tavrix
