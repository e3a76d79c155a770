#pragma once

#include <QtGlobal>

namespace tavrix {

// How much of a browser's bookmark database one import reads: far above a person's bookmarks,
// far below what would exhaust the memory. Past any of them the import stops and says so.
struct BookmarkLimits {
    static constexpr qint64 maxRows = 500'000;
    // One title or address.
    static constexpr qint64 maxValueBytes = 64 * 1024;
    // Every title and address together, and a bookmark file whole: what the refusal says.
    static constexpr qint64 maxTotalBytes = 64 * 1024 * 1024;
};

} // namespace tavrix
