#pragma once

#include "DAVev/Authenticator/AuthVaultCache.h"
#include "DAVev/Authenticator/AuthenticatorV3Syncing.h"
#include "Platform/Files/SaveState.h"
#include "Platform/Runtime/AsyncGate.h"
#include "Platform/Runtime/TimerHandle.h"

#include <QObject>

#include <QUrl>

#include <exception>
#include <functional>
#include <memory>

namespace tavrix {

class AuthenticatorV3API;
class AuthenticatorV3Sync;
class CorvathNativeSessionV3Controller;
class CorvathV3APIClient;
class KeychainCorvathV3SessionStore;

namespace platform {
class HttpTransport;
class OwnerAuthentication;
class Preferences;
class Scheduler;
} // namespace platform

// The authenticator's live state: the signed-in user's vault, the panel's filter and search,
// the lock with its grace, the one-second tick and the encrypted file on this computer. Every
// edit works on the local vault and stays marked unsynced until a push carries it away.
// Main thread only.
class AuthenticatorStore : public QObject {
    Q_OBJECT
public:
    static constexpr double unlockGrace = 90;
    static inline const QString lockPreference = QStringLiteral("tv.auth.lock");

    struct Phase {
        enum class Kind { idle, loading, loaded, failed };
        Kind kind = Kind::idle;
        QString message; // for `failed`
        bool operator==(const Phase &) const = default;
    };

    struct AuthFilter {
        enum class Kind { all, favorites, folder };
        Kind kind = Kind::all;
        QUuid folderId;
        static AuthFilter folder(const QUuid &id) { return {Kind::folder, id}; }
        bool operator==(const AuthFilter &) const = default;
    };

    // End-to-end encryption for the user in `cloudEncryptionOwnerUserId`.
    struct CloudEncryptionState {
        enum class Kind { checking, ready, needsBackup, needsRecovery, failed };
        Kind kind = Kind::checking;
        QString text; // the recovery code of `needsBackup`, the message of `failed`
        bool operator==(const CloudEncryptionState &) const = default;
    };

    struct Services {
        QString environmentID;
        platform::Keychain &keychain;
        platform::Preferences &preferences;
        platform::Scheduler &scheduler;
        platform::OwnerAuthentication &ownerAuthentication;
    };

    explicit AuthenticatorStore(Services services, QObject *parent = nullptr);
    ~AuthenticatorStore() override;

    void setIsLoggedInProvider(std::function<bool()> provider) { m_isLoggedIn = std::move(provider); }
    void setUserIdProvider(std::function<std::optional<QString>()> provider) { m_userId = std::move(provider); }
    bool isLoggedIn() const { return m_isLoggedIn(); }
    bool canReadVault() const { return m_isLoggedIn(); }
    bool canModifyVault() const { return m_isLoggedIn(); }

    const Phase &phase() const { return m_phase; }
    const VaultSyncSnapshot &snapshot() const { return m_snapshot; }
    double tick() const { return m_tick; }
    const QString &query() const { return m_query; }
    void setQuery(const QString &query);
    const AuthFilter &selectedFilter() const { return m_filter; }
    void setSelectedFilter(const AuthFilter &filter);
    std::optional<double> lastSyncedAt() const { return m_lastSyncedAt; }
    bool hasUnsynced() const { return m_hasUnsynced; }
    void setHasUnsynced(bool hasUnsynced);
    bool lockEnabled() const { return m_lockEnabled; }
    bool isLocked() const { return m_isLocked; }
    bool canLock() const { return m_canLock; }
    bool isAuthenticating() const { return m_authenticating; }
    // A string key for the locked screen ("auth.lock.noAgent"), or empty.
    const QString &lockNotice() const { return m_lockNotice; }
    // What is wrong with the vault on this computer, one line each: what to start or unlock when
    // the keyring kept it from loading or saving, where a file that did not load is kept, and
    // that the last save failed and why. Empty when nothing is.
    const QString &vaultStorageProblem() const { return m_storageProblem; }
    // Why the vault in memory is not all on disk, in the system's words; empty once it is.
    const QString &vaultSaveFailure() const { return m_saveFailure; }
    // Each save's outcome; a retry saves the vault again. Its last try is `finishSaving`.
    platform::SaveState &vaultSaveState() { return m_vaultSaveState; }
    qint64 loadGen() const { return m_loadGen; }
    const AuthVaultCache &cache() const { return m_cache; }

    // Cloud sync. The first form builds the engine over the process's transport and the
    // signed-in account's session; the second installs any engine, which must outlive the store.
    void configureV3(const QUrl &baseURL, CorvathNativeSessionV3Controller &sessions, platform::HttpTransport &http);
    void configureV3(AuthenticatorV3Syncing &sync);
    const CloudEncryptionState &cloudEncryptionState() const { return m_cloudState; }
    const std::optional<QString> &cloudEncryptionOwnerUserId() const { return m_cloudOwner; }
    bool isCloudEncryptionBusy() const { return m_cloudBusy.has_value(); }
    qint64 mutatingCount() const { return m_mutatingCount; }
    std::optional<qint64> baseUpdatedAt() const { return m_baseUpdatedAt; }
    QCoro::Task<void> retryV3EncryptionSetup();
    QCoro::Task<bool> confirmV3RecoveryBackup();
    QCoro::Task<bool> recoverV3(QString recoveryCode);
    QCoro::Task<std::optional<int>> localOnlyLiveCount();
    QCoro::Task<std::optional<int>> serverOnlyLiveCount();
    QCoro::Task<void> pullFromCloud();
    QCoro::Task<void> pushToCloud();
    QCoro::Task<void> mergeWithCloud();
    // The user-facing text of any failure.
    static QString message(std::exception_ptr error);

    // Local vault.
    QCoro::Task<void> loadCache();
    void resetSession();
    QCoro::Task<void> clearLocalCache();
    // Fetches and merges the cloud's vault; never writes to the cloud. Without a sync engine,
    // only waits for a load in flight.
    QCoro::Task<void> refresh();
    // For the quit: lets a save under way, and one asked for meanwhile, finish, and tries a
    // failed one once more, waiting at most `bound` seconds. True when the vault in memory is
    // all on disk.
    QCoro::Task<bool> finishSaving(double bound);

    // Lock.
    void setLockEnabled(bool enabled);
    void evaluateLockOnOpen();
    QCoro::Task<void> unlock();
    void lockNow();

    // Tick: the first firing on the next whole wall-clock second, then every second.
    void startTicking();
    void stopTicking();

    // Computed on each read.
    QList<VaultAccount> visibleAccounts() const;
    QList<Folder> folders() const;

    // Edits; false (or nothing) when refused. What is added shows at once: a kept search or
    // filter that would hide it is cleared.
    QCoro::Task<bool> add(QList<OTPAccount> accounts);
    QCoro::Task<bool> add(OTPAccount account) { return add(QList<OTPAccount>{std::move(account)}); }
    QCoro::Task<bool> deleteAccount(QUuid id);
    QCoro::Task<bool> toggleFavorite(QUuid id);
    // A counter-based code is single-use: once copied, the account moves on to the next one.
    QCoro::Task<bool> advanceCounter(QUuid id);
    QCoro::Task<bool> updateAccount(QUuid id, std::optional<QString> issuer, QString accountName);
    QCoro::Task<void> setFolder(QUuid id, std::optional<QUuid> folderId);
    QCoro::Task<std::optional<QUuid>> createFolder(QString name);
    QCoro::Task<void> renameFolder(QUuid id, QString name);
    QCoro::Task<void> deleteFolder(QUuid id);

signals:
    void phaseChanged();
    void snapshotChanged();
    void tickChanged();
    void queryChanged();
    void selectedFilterChanged();
    void lastSyncedAtChanged();
    void hasUnsyncedChanged();
    void lockEnabledChanged();
    void isLockedChanged();
    void canLockChanged();
    void isAuthenticatingChanged();
    void lockNoticeChanged();
    void vaultStorageProblemChanged();
    void cloudEncryptionStateChanged();
    void isCloudEncryptionBusyChanged();
    // Records of the vault, from this computer or the server, that do not decode: `count` in all,
    // kept in the vault and copied to `keptIn`, beside it.
    void recordsSetAside(qsizetype count, const QString &keptIn);

private:
    static inline const QString storeLogCategory = QStringLiteral("auth");

    // Changes a copy of the vault; false when the change cannot be made (a counter at its end).
    using Change = std::function<bool(VaultSyncSnapshot &vault, double nowMs)>;

    struct CloudFetchResult {
        AuthenticatorV3Remote remote;
        CloudEncryptionState encryptionState;
    };
    using Resolve = VaultSyncSnapshot (*)(const VaultSyncSnapshot &local, const VaultSyncSnapshot &server);

    bool matchesQuery(const OTPAccount &otp) const;
    void reveal(const QList<OTPAccount> &accounts);
    QCoro::Task<bool> mutate(Change change, bool push = false);
    QCoro::Task<bool> pushEdit(VaultSyncSnapshot pushed, QString user);
    QCoro::Task<CloudFetchResult> cloudFetch(QString userId);
    QCoro::Task<qint64> cloudPush(VaultSyncSnapshot snapshot, std::optional<qint64> baseRevision, QString userId);
    void applyCloudFetchFailure(std::exception_ptr error, const QString &userId);
    QCoro::Task<void> runManualSync(Resolve resolve);
    QCoro::Task<std::optional<int>> countOnlyOn(bool local);
    bool generationHolds(const QString &userId, qint64 generation) const;
    bool cloudEncryptionOperationIsCurrent(const QString &userId, qint64 generation, const QUuid &operation) const;
    void setCloudState(std::optional<QString> owner, CloudEncryptionState state);
    void setCloudBusy(std::optional<QUuid> operation);
    void releaseCloudBusy(const QUuid &operation);
    void markSynced(qint64 revision, const VaultSyncSnapshot &pushed);
    QCoro::Task<void> persist();
    QCoro::Task<void> retryUnreadFile();
    void applyLoaded(const AuthVaultCache::Cached &cached);
    QCoro::Task<void> setAsideOtherOwner(const AuthVaultCache::Cached &cached);
    void pruneFilter();
    bool lockable() const;
    QCoro::Task<void> askCanLock();
    double nowMs() const;

    void setPhase(Phase phase);
    void setSnapshot(VaultSyncSnapshot snapshot);
    void setLocked(bool locked);
    void setCanLock(bool canLock);
    void setAuthenticating(bool authenticating);
    void setLockNotice(const QString &notice);
    void updateStorageProblem();

    QString m_environmentID;
    platform::Keychain &m_keychain;
    platform::Preferences &m_preferences;
    platform::Scheduler &m_scheduler;
    platform::OwnerAuthentication &m_owner;
    AuthVaultCache m_cache;
    platform::AsyncGate m_cacheGate;

    std::function<bool()> m_isLoggedIn = [] { return false; };
    std::function<std::optional<QString>()> m_userId = [] { return std::optional<QString>(); };

    Phase m_phase;
    VaultSyncSnapshot m_snapshot;
    double m_tick = 0;
    QString m_query;
    AuthFilter m_filter;
    std::optional<double> m_lastSyncedAt;
    bool m_hasUnsynced = false;
    bool m_lockEnabled = true;
    bool m_isLocked = false;
    bool m_canLock = true; // until the first answer: the lock fails closed
    bool m_authenticating = false;
    QString m_lockNotice;
    QString m_storageProblem;
    // Its parts: a keyring failure, the name a vault file that did not load is kept under, and
    // why the last save failed.
    std::optional<qint32> m_keyringProblem;
    QString m_keptAs;
    QString m_saveFailure;

    // The engine and, when the store built it, what it runs on.
    AuthenticatorV3Syncing *m_v3Sync = nullptr;
    std::unique_ptr<CorvathV3APIClient> m_apiClient;
    std::unique_ptr<AuthenticatorV3API> m_v3API;
    std::unique_ptr<KeychainCorvathV3SessionStore> m_materialStore;
    std::unique_ptr<AuthenticatorV3Sync> m_ownedSync;
    CloudEncryptionState m_cloudState;
    std::optional<QString> m_cloudOwner;
    std::optional<QUuid> m_cloudBusy;
    qint64 m_mutatingCount = 0;

    std::optional<double> m_unlockedUntil;
    std::optional<qint64> m_baseUpdatedAt;
    qint64 m_loadGen = 0;
    platform::TimerHandle m_ticker;
    platform::TimerHandle m_tickAlignment;

    // The signed-in user's file was not read because the keyring did not answer: nothing may
    // be written over it until it is.
    bool m_fileUnread = false;
    // The vault holds changes the file lacks because a save failed; a load would lose them.
    bool m_saveOwed = false;
    bool m_persistWanted = false;
    bool m_persisting = false;
    // Who waits for the running saves to end.
    QList<std::function<void()>> m_persistDone;
    int m_loadsInFlight = 0;
    // How many records set aside the user has been told of.
    qsizetype m_unreadAnnounced = 0;
    platform::SaveState m_vaultSaveState;
};

} // namespace tavrix
