#pragma once

namespace tavrix {

// Why a browser's bookmarks could not be read: the file is there but may not be read, there is
// no usable file, it is not what that browser writes, or it holds more than BookmarkLimits.
enum class BookmarkImportError { permissionDenied, notInstalled, parseFailed, tooLarge };

} // namespace tavrix
