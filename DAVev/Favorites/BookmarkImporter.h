#pragma once

#include "DAVev/Favorites/BookmarkBrowser.h"
#include "DAVev/Favorites/BookmarkImportError.h"
#include "DAVev/Favorites/BookmarkLimits.h"
#include "DAVev/Favorites/BookmarkReadBudget.h"
#include "DAVev/Favorites/ImportedBookmark.h"

#include <QList>
#include <QString>

#include <variant>

namespace tavrix {

// Reads the bookmarks of a browser on this computer, or of a bookmark file, as a flat list with
// each bookmark's innermost folder as its group. Holds nothing and writes nothing but the
// temporary copy of Firefox's database; callable from any thread.
class BookmarkImporter {
public:
    // A Chromium-family "Bookmarks" file is not read beyond this.
    static constexpr qint64 maxChromeBytes = BookmarkLimits::maxTotalBytes;

    // Firefox's database is read within `budget`.
    static std::variant<QList<ImportedBookmark>, BookmarkImportError> read(BookmarkBrowser browser,
                                                                          const BookmarkReadBudget &budget = BookmarkReadBudget());

    // A property list, a Chromium-family JSON file or an HTML export; a ".html" or ".htm" name
    // is read as HTML at once. A file of no known kind gives an empty list; only a failure to
    // read the file is an error (its description).
    static std::variant<QList<ImportedBookmark>, QString> parse(const QString &path);

    // google-chrome, then chromium, under $XDG_CONFIG_HOME and then under Flatpak's folders.
    static QStringList chromeFiles();
};

} // namespace tavrix
