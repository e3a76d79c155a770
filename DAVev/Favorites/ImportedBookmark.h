#pragma once

#include <QString>

namespace tavrix {

// One bookmark read from a browser or a file, as it stood there (nothing trimmed); `group` is
// the innermost folder's name, "" outside any named folder.
struct ImportedBookmark {
    QString url;
    QString title;
    QString group;

    bool operator==(const ImportedBookmark &) const = default;
};

} // namespace tavrix
