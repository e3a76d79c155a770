#pragma once

#include "DAVev/Favorites/BookmarkImportError.h"

#include <QByteArray>
#include <QString>

#include <variant>

namespace tavrix {

// A browser's file, opened without following a link and only when it is a regular file of at
// most `maxBytes`: EACCES and EPERM mean `permissionDenied`, a link `link`, a larger file
// `tooLarge`; a missing file, a folder and any other error mean `notInstalled`.
class BookmarkFile {
public:
    static std::variant<QByteArray, BookmarkImportError> read(const QString &path, qint64 maxBytes);
    // Copies the file to `target`, created 0600; nothing (monostate) on success.
    static std::variant<std::monostate, BookmarkImportError> copy(const QString &path, qint64 maxBytes, const QString &target);
    static BookmarkImportError errorFor(int errorNumber);
};

} // namespace tavrix
