#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace tavrix {

// Crash-safe keeping of one JSON document per store: every write keeps the previous good
// version as "<path>.bak" and replaces the document atomically; every load falls back to the
// backup and moves an unusable document (undecodable, larger than the store's limit, or not a
// regular file) aside as "<path>.corrupt-<seconds>" instead of destroying it. The caller
// encodes and decodes; this class moves bytes.
class SafeStore {
public:
    class WriteError : public std::runtime_error {
    public:
        explicit WriteError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
        const QString &message() const { return m_message; }

    private:
        QString m_message;
    };

    // Replaces the document with `bytes`. Throws WriteError when the document cannot be
    // written; nothing else is reported. A document that exists but cannot be read is moved
    // aside under a quarantine name first, so it is never lost.
    static void write(const QByteArray &bytes, const QString &path);

    // The decoded document, or nothing when no usable document exists. `decode` returns
    // nothing, or throws, for bytes it cannot decode: either way the bytes are unusable data.
    // A document or backup over `maxBytes` is never read: each store sets a limit well above
    // what it can hold, so that a stray huge file cannot stall the start. Never throws; may
    // rename, copy and re-protect files.
    template <typename Decode>
    static auto load(const QString &path, qint64 maxBytes, Decode &&decode) -> std::invoke_result_t<Decode, const QByteArray &>
    {
        std::invoke_result_t<Decode, const QByteArray &> document;
        const bool found = loadWith(path, maxBytes, [&](const QByteArray &bytes) {
            try {
                document = decode(bytes);
            } catch (const std::exception &) {
                document.reset();
            }
            return document.has_value();
        });
        if (!found)
            document.reset();
        return document;
    }

    // True when the document or its backup exists on disk.
    static bool hasPersisted(const QString &path);

    // One copy of a document on disk, by file name, with its bytes when it reads whole.
    struct Copy {
        QString name;
        std::optional<QByteArray> bytes;
    };
    // Every copy of the document on disk: the document, its backup and the copies set aside,
    // damaged ones included, each read up to `maxBytes`.
    static QList<Copy> everyCopy(const QString &path, qint64 maxBytes);

    static QString backupPath(const QString &path) { return path + QStringLiteral(".bak"); }

private:
    static bool loadWith(const QString &path, qint64 maxBytes, const std::function<bool(const QByteArray &)> &tryDecode);
};

} // namespace tavrix
