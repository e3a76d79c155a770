#include "DAVev/Authenticator/AuthenticatorStore.h"

#include "DAVev/Authenticator/AuthenticatorV3API.h"
#include "DAVev/Authenticator/AuthenticatorV3Sync.h"
#include "DAVev/Authenticator/AuthenticatorV3SyncError.h"
#include "DAVev/Authenticator/SnapshotMerge.h"
#include "DAVev/Core/L10n.h"
#include "DAVev/Net/CorvathNativeSessionV3Controller.h"
#include "DAVev/Net/CorvathV3APIClient.h"
#include "DAVev/Net/CorvathV3Configuration.h"
#include "DAVev/Net/KeychainCorvathV3SessionStore.h"
#include "Platform/Runtime/Preferences.h"
#include "Platform/Runtime/Scheduler.h"

#include <QSet>

#include <algorithm>
#include <memory>
#include <utility>

namespace tavrix {

void AuthenticatorStore::configureV3(const QUrl &baseURL, CorvathNativeSessionV3Controller &sessions, platform::HttpTransport &http)
{
    const QString &environmentID = m_environmentID;
    if (CorvathV3Configuration::storageNamespace(baseURL) != environmentID || sessions.environmentID() != environmentID)
        qFatal("The vault sync was wired to another environment than the vault's.");
    m_apiClient = std::make_unique<CorvathV3APIClient>(baseURL, sessions, http);
    m_v3API = std::make_unique<AuthenticatorV3API>(*m_apiClient);
    m_materialStore = std::make_unique<KeychainCorvathV3SessionStore>(KeychainCorvathV3SessionStore::defaultService, environmentID,
                                                                      m_preferences, m_keychain);
    m_ownedSync = std::make_unique<AuthenticatorV3Sync>(*m_v3API, *m_materialStore, sessions);
    configureV3(*m_ownedSync);
}

void AuthenticatorStore::configureV3(AuthenticatorV3Syncing &sync)
{
    m_v3Sync = &sync;
    setCloudState(std::nullopt, {});
}

void AuthenticatorStore::setCloudState(std::optional<QString> owner, CloudEncryptionState state)
{
    m_cloudOwner = std::move(owner);
    if (m_cloudState == state)
        return;
    m_cloudState = std::move(state);
    emit cloudEncryptionStateChanged();
}

void AuthenticatorStore::setCloudBusy(std::optional<QUuid> operation)
{
    const bool was = isCloudEncryptionBusy();
    m_cloudBusy = operation;
    if (was != isCloudEncryptionBusy())
        emit isCloudEncryptionBusyChanged();
}

void AuthenticatorStore::releaseCloudBusy(const QUuid &operation)
{
    if (m_cloudBusy == operation)
        setCloudBusy(std::nullopt);
}

bool AuthenticatorStore::generationHolds(const QString &userId, qint64 generation) const
{
    return m_loadGen == generation && m_isLoggedIn() && m_userId() == userId;
}

bool AuthenticatorStore::cloudEncryptionOperationIsCurrent(const QString &userId, qint64 generation, const QUuid &operation) const
{
    return generationHolds(userId, generation) && m_cloudBusy == operation;
}

void AuthenticatorStore::markSynced(qint64 revision, const VaultSyncSnapshot &pushed)
{
    m_baseUpdatedAt = revision;
    if (m_snapshot == pushed)
        setHasUnsynced(false);
    m_lastSyncedAt = m_scheduler.now();
    emit lastSyncedAtChanged();
}

QString AuthenticatorStore::message(std::exception_ptr error)
{
    const auto apiText = [](const CorvathV3APIError &api) {
        return api.kind() == CorvathV3APIError::Kind::invalidResponse ? L10n::string(QStringLiteral("error.net.requestFail")) : api.message();
    };
    try {
        std::rethrow_exception(error);
    } catch (const CorvathV3APIError &api) {
        return apiText(api);
    } catch (const AuthenticatorV3SyncError &sync) {
        switch (sync.value()) {
        case AuthenticatorV3SyncError::Case::api:
            return apiText(*sync.apiError());
        case AuthenticatorV3SyncError::Case::conflict:
            return L10n::string(QStringLiteral("auth.sync.checkFail"));
        case AuthenticatorV3SyncError::Case::invalidRecoveryKey:
            return L10n::string(QStringLiteral("auth.v3.recovery.invalid"));
        case AuthenticatorV3SyncError::Case::recoveryKeyRequired:
            return L10n::string(QStringLiteral("auth.v3.recovery.required"));
        case AuthenticatorV3SyncError::Case::encryptionSetupRequired:
            return L10n::string(QStringLiteral("auth.v3.backup.required"));
        case AuthenticatorV3SyncError::Case::crypto:
            // A locked or missing keyring is the usual cause here: say what to start or unlock.
            if (const auto status = sync.keyringStatus())
                return L10n::string(QStringLiteral("keychain.error.") + platform::Keychain::statusName(*status));
            return L10n::string(QStringLiteral("auth.v3.crypto.failed"));
        }
    } catch (...) {
    }
    return L10n::string(QStringLiteral("error.net.generic"));
}

QCoro::Task<AuthenticatorStore::CloudFetchResult> AuthenticatorStore::cloudFetch(QString userId)
{
    if (!m_v3Sync)
        throw AuthenticatorV3SyncError::api(CorvathV3APIError::invalidResponse());
    AuthenticatorV3Syncing &sync = *m_v3Sync;
    const AuthenticatorV3Remote remote = co_await sync.fetch(userId);
    if (remote.exists)
        co_return CloudFetchResult{remote, {CloudEncryptionState::Kind::ready, {}}};
    const AuthenticatorV3Remote legacy = co_await sync.fetchLegacyVault(userId);
    const VaultSyncSnapshot merged = SnapshotMerge::merge(m_snapshot, legacy.snapshot.value_or(VaultSyncSnapshot{}));
    const AuthenticatorV3RecoverySetup setup = co_await sync.prepareEncryption(merged, userId);
    co_return CloudFetchResult{{legacy.exists, legacy.snapshot, std::nullopt},
                               {CloudEncryptionState::Kind::needsBackup, setup.recoveryCode}};
}

QCoro::Task<qint64> AuthenticatorStore::cloudPush(VaultSyncSnapshot snapshot, std::optional<qint64> baseRevision, QString userId)
{
    if (m_cloudOwner != userId || m_cloudState.kind != CloudEncryptionState::Kind::ready)
        throw AuthenticatorV3SyncError::of(m_cloudState.kind == CloudEncryptionState::Kind::needsRecovery
                                               ? AuthenticatorV3SyncError::Case::recoveryKeyRequired
                                               : AuthenticatorV3SyncError::Case::encryptionSetupRequired);
    if (!m_v3Sync)
        throw AuthenticatorV3SyncError::api(CorvathV3APIError::invalidResponse());
    const qint64 revision = co_await m_v3Sync->push(snapshot, baseRevision, userId);
    co_return revision;
}

void AuthenticatorStore::applyCloudFetchFailure(std::exception_ptr error, const QString &userId)
{
    const AuthenticatorV3SyncError mapped = AuthenticatorV3Sync::map(error);
    if (mapped.value() == AuthenticatorV3SyncError::Case::recoveryKeyRequired) {
        setCloudState(userId, {CloudEncryptionState::Kind::needsRecovery, {}});
        return;
    }
    if (m_cloudOwner == userId && m_cloudState.kind == CloudEncryptionState::Kind::ready)
        return;
    setCloudState(userId, {CloudEncryptionState::Kind::failed, message(error)});
}

// The edit's push, and on a conflict one fetch, merge and push more.
QCoro::Task<bool> AuthenticatorStore::pushEdit(VaultSyncSnapshot pushed, QString user)
{
    const qint64 gen = m_loadGen;
    ++m_mutatingCount;
    const auto failed = [this, &user, gen](std::exception_ptr error) {
        if (!generationHolds(user, gen))
            return;
        setHasUnsynced(true);
        if (m_snapshot.liveAccounts().isEmpty())
            setPhase({Phase::Kind::failed, message(error)});
    };
    std::exception_ptr error;
    bool conflict = false;
    try {
        const std::optional<qint64> base = m_baseUpdatedAt;
        const qint64 revision = co_await cloudPush(pushed, base, user);
        --m_mutatingCount;
        if (!generationHolds(user, gen))
            co_return false;
        markSynced(revision, pushed);
        co_await persist();
        co_return true;
    } catch (const AuthenticatorV3SyncError &sync) {
        conflict = sync.value() == AuthenticatorV3SyncError::Case::conflict;
        error = std::current_exception();
    } catch (...) {
        error = std::current_exception();
    }
    if (!conflict) {
        --m_mutatingCount;
        failed(error);
        co_return false;
    }
    try {
        const CloudFetchResult fetched = co_await cloudFetch(user);
        if (!generationHolds(user, gen)) {
            --m_mutatingCount;
            co_return false;
        }
        setCloudState(user, fetched.encryptionState);
        setSnapshot(SnapshotMerge::merge(m_snapshot, fetched.remote.snapshot.value_or(VaultSyncSnapshot{})));
        const VaultSyncSnapshot merged = m_snapshot;
        const qint64 revision = co_await cloudPush(merged, fetched.remote.updatedAt, user);
        --m_mutatingCount;
        if (!generationHolds(user, gen))
            co_return false;
        markSynced(revision, merged);
        co_await persist();
        co_return true;
    } catch (...) {
        error = std::current_exception();
    }
    --m_mutatingCount;
    failed(error);
    co_return false;
}

QCoro::Task<void> AuthenticatorStore::retryV3EncryptionSetup()
{
    setCloudState(m_userId(), {});
    co_await refresh();
}

QCoro::Task<bool> AuthenticatorStore::confirmV3RecoveryBackup()
{
    const std::optional<QString> user = m_userId();
    if (isCloudEncryptionBusy() || m_cloudState.kind != CloudEncryptionState::Kind::needsBackup || !m_v3Sync || !user
        || m_cloudOwner != user)
        co_return false;
    const qint64 gen = m_loadGen;
    const QUuid operation = QUuid::createUuid();
    setCloudBusy(operation);
    ++m_mutatingCount;
    const VaultSyncSnapshot pushed = m_snapshot;
    std::optional<qint64> revision;
    std::exception_ptr error;
    try {
        revision = co_await m_v3Sync->push(pushed, std::nullopt, *user);
    } catch (...) {
        error = std::current_exception();
    }
    --m_mutatingCount;
    const bool current = cloudEncryptionOperationIsCurrent(*user, gen, operation);
    releaseCloudBusy(operation);
    if (!current)
        co_return false;
    if (revision) {
        markSynced(*revision, pushed);
        setCloudState(*user, {CloudEncryptionState::Kind::ready, {}});
        setPhase({Phase::Kind::loaded, {}});
        co_await persist();
        co_return true;
    }
    setHasUnsynced(true);
    if (m_cloudState.kind != CloudEncryptionState::Kind::needsBackup)
        setCloudState(*user, {CloudEncryptionState::Kind::failed, message(error)});
    co_await persist();
    co_return false;
}

QCoro::Task<bool> AuthenticatorStore::recoverV3(QString recoveryCode)
{
    const QString code = recoveryCode.trimmed();
    const std::optional<QString> user = m_userId();
    if (isCloudEncryptionBusy() || code.isEmpty() || !m_v3Sync || !user)
        co_return false;
    const qint64 gen = m_loadGen;
    const QUuid operation = QUuid::createUuid();
    setCloudBusy(operation);
    std::optional<AuthenticatorV3Remote> remote;
    std::exception_ptr error;
    try {
        remote = co_await m_v3Sync->recover(code, *user);
    } catch (...) {
        error = std::current_exception();
    }
    const bool current = cloudEncryptionOperationIsCurrent(*user, gen, operation);
    releaseCloudBusy(operation);
    if (!current)
        co_return false;
    if (remote) {
        const VaultSyncSnapshot server = remote->snapshot.value_or(VaultSyncSnapshot{});
        setSnapshot(SnapshotMerge::merge(m_snapshot, server));
        m_baseUpdatedAt = remote->updatedAt;
        setHasUnsynced(m_snapshot != server);
        setCloudState(*user, {CloudEncryptionState::Kind::ready, {}});
        m_lastSyncedAt = m_scheduler.now();
        emit lastSyncedAtChanged();
        pruneFilter();
        setPhase({Phase::Kind::loaded, {}});
        co_await persist();
        co_return true;
    }
    const bool wrongCode = AuthenticatorV3Sync::map(error).value() == AuthenticatorV3SyncError::Case::invalidRecoveryKey;
    const QString text = message(error);
    setCloudState(*user, wrongCode ? CloudEncryptionState{CloudEncryptionState::Kind::needsRecovery, {}}
                                   : CloudEncryptionState{CloudEncryptionState::Kind::failed, text});
    if (m_snapshot.liveAccounts().isEmpty())
        setPhase({Phase::Kind::failed, text});
    co_return false;
}

QCoro::Task<std::optional<int>> AuthenticatorStore::countOnlyOn(bool local)
{
    const std::optional<QString> user = m_userId();
    if (!m_v3Sync || !user)
        co_return std::nullopt;
    const qint64 gen = m_loadGen;
    std::optional<CloudFetchResult> fetched;
    try {
        fetched = co_await cloudFetch(*user);
    } catch (...) {
        co_return std::nullopt;
    }
    if (!generationHolds(*user, gen))
        co_return std::nullopt;
    setCloudState(*user, fetched->encryptionState);
    const QList<VaultAccount> serverLive = fetched->remote.snapshot.value_or(VaultSyncSnapshot{}).liveAccounts();
    const QList<VaultAccount> localLive = m_snapshot.liveAccounts();
    const QList<VaultAccount> &counted = local ? localLive : serverLive;
    const QList<VaultAccount> &other = local ? serverLive : localLive;
    QSet<QUuid> otherIds;
    for (const VaultAccount &account : other)
        otherIds.insert(account.id());
    co_return int(std::count_if(counted.begin(), counted.end(), [&](const VaultAccount &a) { return !otherIds.contains(a.id()); }));
}

QCoro::Task<std::optional<int>> AuthenticatorStore::localOnlyLiveCount()
{
    return countOnlyOn(true);
}

QCoro::Task<std::optional<int>> AuthenticatorStore::serverOnlyLiveCount()
{
    return countOnlyOn(false);
}

QCoro::Task<void> AuthenticatorStore::runManualSync(Resolve resolve)
{
    const std::optional<QString> user = m_userId();
    if (!m_isLoggedIn() || !m_v3Sync || !user)
        co_return;
    const qint64 gen = ++m_loadGen;
    ++m_mutatingCount;
    std::optional<CloudFetchResult> fetched;
    std::exception_ptr error;
    try {
        fetched = co_await cloudFetch(*user);
    } catch (...) {
        error = std::current_exception();
    }
    if (!generationHolds(*user, gen)) {
        --m_mutatingCount;
        co_return;
    }
    if (error) {
        --m_mutatingCount;
        setPhase({Phase::Kind::failed, message(error)});
        co_return;
    }
    setCloudState(*user, fetched->encryptionState);
    const VaultSyncSnapshot server = fetched->remote.snapshot.value_or(VaultSyncSnapshot{});
    const VaultSyncSnapshot resolved = resolve(m_snapshot, server);
    setSnapshot(resolved);
    if (resolved == server) {
        --m_mutatingCount;
        m_baseUpdatedAt = fetched->remote.updatedAt;
        setHasUnsynced(false);
        m_lastSyncedAt = m_scheduler.now();
        emit lastSyncedAtChanged();
        pruneFilter();
        setPhase({Phase::Kind::loaded, {}});
        co_await persist();
        co_return;
    }
    std::optional<qint64> revision;
    try {
        revision = co_await cloudPush(resolved, fetched->remote.updatedAt, *user);
    } catch (...) {
        error = std::current_exception();
    }
    --m_mutatingCount;
    if (!generationHolds(*user, gen))
        co_return;
    if (!revision) {
        setPhase({Phase::Kind::failed, message(error)});
        co_return;
    }
    markSynced(*revision, resolved);
    pruneFilter();
    setPhase({Phase::Kind::loaded, {}});
    co_await persist();
}

QCoro::Task<void> AuthenticatorStore::pullFromCloud()
{
    return runManualSync([](const VaultSyncSnapshot &, const VaultSyncSnapshot &server) { return server; });
}

QCoro::Task<void> AuthenticatorStore::pushToCloud()
{
    return runManualSync([](const VaultSyncSnapshot &local, const VaultSyncSnapshot &) { return local; });
}

QCoro::Task<void> AuthenticatorStore::mergeWithCloud()
{
    return runManualSync(&SnapshotMerge::unionOf);
}

} // namespace tavrix
