#pragma once

#include "Platform/Web/WebView.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace tavrix {

// Serves the images among the document's local files to its page through "tvasset:" URLs, but
// only files inside one allowed folder. A path is resolved as the kernel resolves it (links and
// ".." in the order they come), checked, and then read at the resolved path, so what is checked
// is what is read. A file is an image by its bytes, never by its name: notes or keys named
// ".png" are not served.
class AssetSchemeHandler {
public:
    // Larger files are not served.
    static constexpr qint64 maxBytes = 64LL * 1024 * 1024;

    struct Image {
        QByteArray mime;
        QByteArray bytes;
    };

    // The folder whose files may be served; none serves nothing.
    std::optional<QString> allowedRoot;

    bool isAllowed(const QString &path) const;
    // The regular file at `path` when it lies inside the root and its bytes are of an image
    // type of `mime`; nothing for a folder, a FIFO or device, a missing or unreadable file, one
    // over `maxBytes`, or any other content.
    std::optional<Image> image(const QString &path) const;
    // The answer to a request for `path` (the URL's percent-decoded path).
    platform::WebView::AssetAnswer answer(const QString &path) const;

    // The image type an extension names; "application/octet-stream" for any other.
    static QString mime(const QString &extension);
    // The image type of `bytes` by their content, when it is one that `mime` names.
    static std::optional<QString> imageType(const QByteArray &bytes);

private:
    std::optional<QString> containedPath(const QString &path) const;
};

} // namespace tavrix
