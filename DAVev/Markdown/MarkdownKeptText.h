#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace tavrix {

// The editor's texts that a quit without a user to ask (a signal, a logout) could neither
// write nor leave to the user: an untitled text, or the unsaved edits of a document whose file
// could not take them. Each is kept in a file of its own, owner-only from the first byte, and
// never replaced or added to before the next start has offered it back. Main thread only.
class MarkdownKeptText {
public:
    struct Kept {
        QString file;     // the text, as UTF-8
        QString document; // the file the edits belong to; empty for an untitled text

        bool operator==(const Kept &) const = default;
    };

    // Keeps `text` (the edits of `document`, or an untitled text when it is empty) in the data
    // folder or, when that cannot take it, the cache or the runtime folder. The kept copy, or
    // nothing with `error` saying why each place refused it.
    static std::optional<Kept> keep(const QString &text, const QString &document, QString *error = nullptr);
    // Every kept text, oldest first, also one kept by a version that kept a single file.
    static QList<Kept> all();
    static bool exists() { return !all().isEmpty(); }
    static void discard(const Kept &kept);
    // The kept text when the editor can hold it: UTF-8 within the editor's bound (which the
    // editor's own texts are); else nothing, and it is offered as a file.
    static std::optional<QString> text(const Kept &kept);

    // The folders tried in turn: the data folder's, the cache's and the runtime folder's.
    static QStringList places();
    // What a text held, for saying so where it could not be kept: its first line (cut) and length.
    static QString summary(const QString &text);
};

} // namespace tavrix
