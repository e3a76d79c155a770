#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

class QMimeData;

namespace tavrix {

namespace platform {
struct PasteboardContents;
}

// What a paste or a drop brings to the source, read by the same rules from the clipboard and
// from a drop: its text, its image files, and its picture as PNG bytes.
struct MarkdownTransfer {
    std::optional<QString> text;
    QList<QString> imageFiles;
    std::optional<QByteArray> png;

    static const QStringList imageExtensions;

    // What a read of the clipboard for `pasteboardFormats` brought.
    static MarkdownTransfer fromPasteboard(const platform::PasteboardContents &contents);
    static QStringList pasteboardFormats();
    static MarkdownTransfer fromMime(const QMimeData &mime);
    // The formats besides text that fromMime reads.
    static QStringList mimeFormats();
    // The image files among the files `mime` offers, without reading anything else of it.
    static QList<QString> imageFilesOf(const QMimeData &mime);
    // The link Markdown for `selected` when the text is one web or mail address.
    std::optional<QString> link(const QString &selected) const;
};

} // namespace tavrix
