#pragma once

#include "DAVev/Authenticator/VaultFile.h"
#include "Platform/Secrets/Keychain.h"

#include <QCoro/QCoroTask>

namespace tavrix {

// The signed-in user's vault on this computer: one AES-256-GCM sealed file (nonce, ciphertext,
// tag) under "~/.tavrix", its 32-byte key only in the keyring, in two places. Holds nothing
// between calls. A keyring that does not answer never leads to a new key or a replaced file.
class AuthVaultCache {
public:
    static constexpr int keyLength = 32;
    // Far above any vault a person keeps; a larger file is never read whole.
    static constexpr qint64 maxFileBytes = 32 * 1024 * 1024;

    using Cached = VaultFile::Cached;
    using Outcome = VaultFile::Outcome;
    struct LoadResult {
        Outcome outcome = Outcome::unreadable;
        // The record, for `loaded` and for `ownerMismatch` (whose owner the caller may keep aside).
        std::optional<Cached> cached;
        // Set when the keyring failed to answer: the file was not read, not judged.
        std::optional<qint32> keyringFailure;
        // Set when a file is there but does not load (damaged, sealed under a lost key, written
        // by a newer version): the next save keeps it as the unreadable backup first.
        bool unloadable = false;
        // For `unloadable`: the file name the next save keeps it under.
        QString keptAs;
    };
    struct SaveResult {
        bool saved = false;
        std::optional<qint32> keyringFailure;
        // What went wrong when not saved, in the system's words.
        QString failure;
    };

    AuthVaultCache(const QString &environmentID, platform::Keychain &keychain);

    const QString &dir() const { return m_dir; }
    const QString &filePath() const { return m_filePath; }
    const QString &keychainService() const { return m_service; }
    static QString keychainAccount() { return QStringLiteral("vdk"); }
    // The first copy of an unreadable file; later ones add "-1", "-2", ….
    QString backupPath() const { return m_filePath + QStringLiteral(".unreadable.bak"); }
    QString backupPath(int attempt) const { return attempt == 0 ? backupPath() : backupPath() + QStringLiteral("-%1").arg(attempt); }
    // Where the records of the vault that did not decode are kept, sealed as the vault is.
    QString setAsidePath() const { return UnreadRecords::setAsidePath(m_filePath); }
    // Where a file of another user with unsynced changes waits for that user.
    QString pendingPath(const QString &ownerId) const;

    QCoro::Task<LoadResult> load(std::optional<QString> userId);
    QCoro::Task<SaveResult> save(Cached cached);
    // Removes the file, every set-aside copy of it and both key items; the key stays while a
    // file of another user waits aside, since it is sealed under the same key.
    QCoro::Task<void> clear();
    // Moves the file aside for `ownerId`, never over another file.
    bool keepForOwner(const QString &ownerId);

private:
    struct Candidate {
        platform::Keychain::Place place;
        QByteArray key;
    };
    struct Candidates {
        QList<Candidate> keys;
        // Places that held a key, equal or not.
        int copies = 0;
        // The first status that was neither success nor "not found".
        std::optional<qint32> failure;
    };

    QCoro::Task<Candidates> keyCandidates();
    QCoro::Task<qint32> writeKey(platform::Keychain::Place place, QByteArray key);
    QCoro::Task<std::optional<QByteArray>> loadOrCreateKey(QList<Candidate> candidates);
    // False, with `failure` said, when an unreadable file could not be kept: it must not be
    // replaced then.
    bool keepUnreadable(const QList<Candidate> &candidates, QString &failure);
    QString freeBackupPath() const;
    LoadResult unloadable(const QString &line) const;
    // Seals the records `snapshot` set aside into `setAsidePath`; false when that failed.
    bool keepUnread(const QByteArray &key, const VaultSyncSnapshot &snapshot) const;
    void restorePending(const std::optional<QString> &userId);
    QStringList setAsideCopies(const QString &suffixPattern) const;

    QString m_dir;
    QString m_filePath;
    QString m_service;
    platform::Keychain &m_keychain;
};

} // namespace tavrix
