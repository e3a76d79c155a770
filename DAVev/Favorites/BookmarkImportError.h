#pragma once

namespace tavrix {

// Why a browser's bookmarks could not be read: the file is there but may not be read, there is
// no usable file, it is not what that browser writes, it is larger than its reader takes or
// holds more than BookmarkLimits, its read ran out of its BookmarkReadBudget (or was stopped at
// quit), its folders nest deeper than the reader follows, or it is a link, which is not followed.
enum class BookmarkImportError { permissionDenied, notInstalled, parseFailed, tooLarge, stopped, tooDeep, link };

} // namespace tavrix
