#pragma once

#include "Platform/Web/WebView.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace tavrix {

// Serves the document's local files to its page through "tvasset:" URLs, but only files inside
// one allowed folder. A path is resolved as the kernel resolves it (links and ".." in the order
// they come), checked, and then read at the resolved path, so what is checked is what is read.
class AssetSchemeHandler {
public:
    // Larger files are not served.
    static constexpr qint64 maxBytes = 64LL * 1024 * 1024;

    // The folder whose files may be served; none serves nothing.
    std::optional<QString> allowedRoot;

    bool isAllowed(const QString &path) const;
    // The bytes of the regular file at `path` when it lies inside the root; nothing for a folder,
    // a FIFO or device, a missing or unreadable file, or one over `maxBytes`.
    std::optional<QByteArray> read(const QString &path) const;
    // The answer to a request for `path` (the URL's percent-decoded path).
    platform::WebView::AssetAnswer answer(const QString &path) const;

    static QString mime(const QString &extension);

private:
    std::optional<QString> containedPath(const QString &path) const;
};

} // namespace tavrix
