#pragma once

#include <QByteArray>
#include <QImage>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace tavrix::platform {

// What one read of a selection brought back: the formats its owner offered and the bytes of
// those the read asked for, fetched then. A later change of the selection leaves it as it is.
struct PasteboardContents {
    static inline const QString plainText = QStringLiteral("text/plain");

    // The formats offered, MIME types or the owner's own type names; any text target as plain text.
    QStringList formats;
    // The fetched formats' bytes; plain text as UTF-8.
    QMap<QString, QByteArray> fetched;

    std::optional<QString> text() const;
    std::optional<QByteArray> data(const QString &format) const;
    // The fetched picture, PNG first, decoded.
    std::optional<QImage> image() const;
    // The fetched picture's format and bytes, PNG first.
    std::optional<std::pair<QString, QByteArray>> picture() const;
};

} // namespace tavrix::platform
