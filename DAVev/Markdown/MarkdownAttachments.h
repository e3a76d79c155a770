#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace tavrix {

// The images of a document: files "img-<stamp>[-n].<ext>" in the folder "attachments" beside
// it, referred to as "![](attachments/<name>)". Only names that are one file name are ever
// used, so no reference reaches outside that folder.
class MarkdownAttachments {
public:
    static QString folder(const QString &documentFolder);
    // "yyyyMMdd-HHmmss-SSS" of the moment, in local time.
    static QString stamp(double secondsSince1970);
    static QString reference(const QString &name);

    // Puts `bytes` in a new file of `attachmentsFolder` (made 0700 inside the document's folder
    // when missing), named for the moment and `ext`; a name that is taken, even while it is
    // being written, moves on to the next "-n". Nothing replaces an existing file. Returns the
    // name, or nothing with the reason in `error`.
    static std::optional<QString> store(const QString &attachmentsFolder, double secondsSince1970, const QString &ext,
                                        const QByteArray &bytes, QString *error);

    // The names the text refers to after "attachments/", percent-decoded when they decode, that
    // are a single file name (no "/", not "." or "..", no NUL). Sorted, each once.
    static QStringList referencedNames(const QString &text);

    // Copies the attachments `text` refers to from the old document folder to the new one, when
    // the folders differ. A source is copied only when it is a regular file inside the old
    // attachments folder (after links), and never over anything at the destination. Failures
    // are ignored: the document's own save goes ahead.
    static void migrate(const QString &oldDocumentFolder, const QString &newDocumentFolder, const QString &text);
};

} // namespace tavrix
