#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace tavrix {

// Crash-safe keeping of one JSON document per store: every write keeps the previous good
// version as "<path>.bak" and replaces the document atomically; every load falls back to the
// backup and moves an undecodable document aside as "<path>.corrupt-<seconds>" instead of
// destroying it. The caller encodes and decodes; this class moves bytes.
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
    // Never throws; may rename, copy and re-protect files.
    template <typename Decode>
    static auto load(const QString &path, Decode &&decode) -> std::invoke_result_t<Decode, const QByteArray &>
    {
        std::invoke_result_t<Decode, const QByteArray &> document;
        const bool found = loadWith(path, [&](const QByteArray &bytes) {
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

    static QString backupPath(const QString &path) { return path + QStringLiteral(".bak"); }

private:
    static bool loadWith(const QString &path, const std::function<bool(const QByteArray &)> &tryDecode);
};

} // namespace tavrix
