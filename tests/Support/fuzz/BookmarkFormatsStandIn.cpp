// The fuzz targets link the bookmark readers in rather than opening their module: its entry
// point gives them directly.
#include "Platform/Bookmarks/BookmarkFormats.h"

extern "C" tavrix::platform::BookmarkFormats *tavrix_bookmark_formats();

namespace tavrix::platform {

std::variant<BookmarkFormats *, QString> BookmarkFormats::loaded()
{
    return tavrix_bookmark_formats();
}

} // namespace tavrix::platform
