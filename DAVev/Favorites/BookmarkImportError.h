#pragma once

namespace tavrix {

// Why a browser's bookmarks could not be read: the file is there but may not be read, there is
// no usable file, or it is not what that browser writes.
enum class BookmarkImportError { permissionDenied, notInstalled, parseFailed };

} // namespace tavrix
