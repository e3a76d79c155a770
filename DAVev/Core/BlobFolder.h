#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tavrix {

// A folder of content files that a store's index names: each blob is a fresh upper-case UUID
// plus one of the folder's extensions, written atomically and owner-only from the first byte.
// Names come back from stored documents, so only strict blob names are ever read or deleted,
// always inside the folder and never through a link. Thread-safe (it keeps no state).
class BlobFolder {
public:
    // `extensions` without the dot ("png", "txt").
    BlobFolder(QString path, QStringList extensions);

    const QString &path() const { return m_path; }

    static QString newName(const QString &extension);
    static bool isBlobName(const QString &name, const QString &extension);
    bool isBlobName(const QString &name) const;

    // An error text, or nothing when written. The folder is made 0700 when missing.
    std::optional<QString> write(const QString &name, const QByteArray &bytes) const;
    // Nothing for a name that is not a blob name, a link, a missing or unreadable file.
    std::optional<QByteArray> read(const QString &name) const;
    // Nothing happens for a name that is not a blob name; a missing file is no error.
    void remove(const QString &name) const;
    // Deletes the blobs that `kept` does not name; other files stay. Logs the names of those
    // that went and returns how many.
    int sweep(const QSet<QString> &kept) const;

    // The blob names a document mentions, read leniently; nothing when it cannot be read so.
    using NamesIn = std::function<std::optional<QStringList>(const QByteArray &document)>;
    // Sweeps the blobs that neither `kept` nor any copy of the document at `documentPath` names:
    // the document, its backup and the copies set aside, damaged ones included, each read up
    // to `maxBytes`. While one copy cannot be read or named, it may still name blobs someone
    // can recover: nothing is deleted and the log says why.
    int sweepUnnamed(QSet<QString> kept, const QString &documentPath, qint64 maxBytes, const NamesIn &namesIn) const;

private:
    QString m_path;
    QStringList m_extensions;
};

} // namespace tavrix
