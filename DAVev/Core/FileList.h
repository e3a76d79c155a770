#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <utility>

namespace tavrix::platform {
struct PasteboardContents;
} // namespace tavrix::platform

namespace tavrix {

// A list of files as the clipboard and drag and drop carry it between applications: the
// standard "text/uri-list" (one URL a line, "#" lines are comments) and the file managers'
// "x-special/gnome-copied-files" ("copy", then one URL a line), without which a file manager
// pastes the path instead of the file.
class FileList {
public:
    static inline const QString uriListFormat = QStringLiteral("text/uri-list");
    static inline const QString gnomeCopiedFilesFormat = QStringLiteral("x-special/gnome-copied-files");

    // The URLs of a text/uri-list, comments and blank lines skipped.
    static QList<QUrl> fromUriList(const QByteArray &list);
    // The URLs of an x-special/gnome-copied-files ("copy" or "cut", then a text/uri-list).
    static QList<QUrl> fromGnomeCopiedFiles(const QByteArray &list);
    // The formats a read fetches for `read`.
    static QStringList formats() { return {uriListFormat, gnomeCopiedFilesFormat}; }
    // The URLs a read brought as a text/uri-list, else as gnome-copied-files; none when it
    // brought neither.
    static QList<QUrl> read(const platform::PasteboardContents &contents);
    // `urls` in both formats, for the items of a pasteboard offer.
    static QList<std::pair<QString, QByteArray>> offerItems(const QList<QUrl> &urls);
};

} // namespace tavrix
