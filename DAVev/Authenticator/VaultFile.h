#pragma once

#include "DAVev/Authenticator/VaultSyncSnapshot.h"

#include <QByteArray>
#include <QList>

#include <optional>

namespace tavrix {

// The vault file's bytes, apart from the keyring and the disk: the record it holds, sealed with
// AES-256-GCM in the combined form (12-byte nonce, ciphertext, 16-byte tag), no associated data.
class VaultFile {
public:
    // What the file holds.
    struct Cached {
        std::optional<QString> userId;
        VaultSyncSnapshot snapshot;
        std::optional<qint64> baseUpdatedAt;
        std::optional<bool> hasUnsynced;

        nlohmann::json toJson() const;
        // Throws `JsonReader::Error`.
        static Cached fromJson(const JsonReader &reader);
        bool operator==(const Cached &) const = default;
    };

    enum class Outcome { loaded, ownerMismatch, unreadable };
    // Why a file is unreadable.
    enum class Fault { none, sealedBoxParse, decrypt, jsonDecode };

    struct Reading {
        Outcome outcome = Outcome::unreadable;
        Fault fault = Fault::none;
        // Which of the keys opened the file, whether or not its record then decoded.
        std::optional<qsizetype> opener;
        // For `loaded` and `ownerMismatch`.
        std::optional<Cached> cached;
    };

    // Reads the file for `userId` with the first of `keys` that opens it.
    static Reading read(const QByteArray &bytes, const QList<QByteArray> &keys, const std::optional<QString> &userId);
    // Whether one of `keys` opens the file and its record decodes, whoever owns it.
    static bool loads(const QByteArray &bytes, const QList<QByteArray> &keys);
    // Nothing when the cipher fails.
    static std::optional<QByteArray> seal(const QByteArray &key, const Cached &cached);
};

} // namespace tavrix
