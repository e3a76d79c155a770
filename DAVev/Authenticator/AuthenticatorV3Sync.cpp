#include "DAVev/Authenticator/AuthenticatorV3Sync.h"

#include "DAVev/Authenticator/AuthenticatorV3SyncError.h"
#include "DAVev/Authenticator/AuthenticatorV3Transport.h"
#include "DAVev/Core/L10n.h"
#include "DAVev/Net/AuthenticatorV3Authorizing.h"
#include "DAVev/Net/CorvathV3SecureStoreError.h"
#include "DAVev/Net/CorvathV3VaultMaterialStore.h"
#include "Platform/Crypto/Crypto.h"
#include "Platform/Files/JsonWriter.h"

#include <QUuid>

namespace tavrix {

namespace {

using SyncCase = AuthenticatorV3SyncError::Case;
using CryptoCase = AuthenticatorVaultCryptoError::Case;

[[noreturn]] void raiseSync(SyncCase value)
{
    throw AuthenticatorV3SyncError::of(value);
}

// The keyring's failure as the engine reports it, keeping the keyring's status.
AuthenticatorV3SyncError keyringFailure(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const CorvathV3SecureStoreError &failure) {
        if (failure.kind() == CorvathV3SecureStoreError::Kind::keychain)
            return AuthenticatorV3SyncError::crypto(failure.status());
    } catch (...) {
    }
    return AuthenticatorV3SyncError::crypto();
}

bool isSyncConflict(const AuthenticatorV3SyncError &error)
{
    const auto &api = error.apiError();
    return api && api->kind() == CorvathV3APIError::Kind::http && api->status() == 409 && api->code() == u"SYNC_CONFLICT";
}

QString newIdempotencyKey()
{
    return QStringLiteral("vaskor:") + QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

} // namespace

AuthenticatorV3SyncError AuthenticatorV3Sync::map(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const AuthenticatorV3SyncError &failure) {
        return failure;
    } catch (const CorvathV3APIError &failure) {
        return AuthenticatorV3SyncError::api(failure);
    } catch (...) {
        return AuthenticatorV3SyncError::api(CorvathV3APIError::network(L("error.net.generic")));
    }
}

QByteArray AuthenticatorV3Sync::fingerprint(const VaultSyncSnapshot &snapshot, std::optional<qint64> baseRevision)
{
    nlohmann::json document = {{"snapshot", snapshot.toJson()}};
    if (baseRevision)
        document["baseRevision"] = *baseRevision;
    return platform::Crypto::digest(platform::Crypto::Digest::sha256, platform::JsonWriter::compact(document));
}

QCoro::Task<AuthorizationContext> AuthenticatorV3Sync::authorize(const QString &userId)
{
    try {
        const QString expected = userId;
        const AuthorizationContext context = co_await m_authorizer.authorizationContextFor(expected);
        co_return context;
    } catch (...) {
        throw map(std::current_exception());
    }
}

QCoro::Task<void> AuthenticatorV3Sync::confirm(const AuthorizationContext &context)
{
    try {
        const AuthorizationContext given = context;
        co_await m_authorizer.requireCurrentAuthorizationContext(given);
    } catch (...) {
        throw map(std::current_exception());
    }
}

QCoro::Task<std::optional<AuthenticatorVaultKeyMaterial>> AuthenticatorV3Sync::loadMaterial(const QString &userId)
{
    try {
        const QString user = userId;
        const std::optional<AuthenticatorVaultKeyMaterial> material = co_await m_store.loadVaultMaterial(user);
        co_return material;
    } catch (...) {
        throw keyringFailure(std::current_exception());
    }
}

QCoro::Task<void> AuthenticatorV3Sync::saveMaterial(const AuthenticatorVaultKeyMaterial &material, const QString &userId)
{
    try {
        const AuthenticatorVaultKeyMaterial keys = material;
        const QString user = userId;
        co_await m_store.saveVaultMaterial(keys, user);
    } catch (...) {
        throw keyringFailure(std::current_exception());
    }
}

QCoro::Task<AuthenticatorV3RecoverySetup> AuthenticatorV3Sync::prepareEncryption(VaultSyncSnapshot snapshot, QString userId)
{
    const AuthorizationContext context = co_await authorize(userId);
    AuthenticatorV3Meta meta;
    try {
        meta = co_await m_api.fetchMeta(context);
    } catch (...) {
        throw map(std::current_exception());
    }
    co_await confirm(context);
    if (meta.exists)
        raiseSync(SyncCase::recoveryKeyRequired);

    platform::AsyncGate::Hold hold(m_keyGate);
    co_await hold.enter();
    const std::optional<AuthenticatorVaultKeyMaterial> stored = co_await loadMaterial(userId);
    if (stored)
        co_return AuthenticatorV3RecoverySetup{AuthenticatorVaultCrypto::encodeBase64URL(stored->keyId()),
                                               AuthenticatorVaultCrypto::recoveryCode(*stored)};
    std::optional<GeneratedAuthenticatorVault> created;
    try {
        created = AuthenticatorVaultCrypto::create(snapshot, userId);
    } catch (const AuthenticatorVaultCryptoError &) {
        raiseSync(SyncCase::crypto);
    }
    co_await saveMaterial(created->material, userId);
    m_pendingWrite.reset();
    co_return AuthenticatorV3RecoverySetup{created->envelope.keyId, created->recoveryCode};
}

QCoro::Task<AuthenticatorV3Remote> AuthenticatorV3Sync::fetch(QString userId)
{
    const AuthorizationContext context = co_await authorize(userId);
    AuthenticatorV3VaultRemote remote;
    try {
        remote = co_await m_api.fetchVault(context);
    } catch (...) {
        throw map(std::current_exception());
    }
    co_await confirm(context);
    if (!remote.meta.exists)
        co_return AuthenticatorV3Remote{};
    if (!remote.envelope)
        raiseSync(SyncCase::crypto);

    platform::AsyncGate::Hold hold(m_keyGate);
    co_await hold.enter();
    const std::optional<AuthenticatorVaultKeyMaterial> material = co_await loadMaterial(userId);
    if (!material)
        raiseSync(SyncCase::recoveryKeyRequired);
    try {
        VaultSyncSnapshot snapshot = AuthenticatorVaultCrypto::decrypt(*remote.envelope, userId, *material);
        co_return AuthenticatorV3Remote{true, std::move(snapshot), remote.meta.revision};
    } catch (const AuthenticatorVaultCryptoError &error) {
        raiseSync(error.value() == CryptoCase::invalidKeyMaterial ? SyncCase::recoveryKeyRequired : SyncCase::crypto);
    }
}

QCoro::Task<AuthenticatorV3Remote> AuthenticatorV3Sync::fetchLegacyVault(QString userId)
{
    const AuthorizationContext context = co_await authorize(userId);
    AuthenticatorV3LegacyRemote legacy;
    try {
        legacy = co_await m_api.fetchLegacyVault(context);
    } catch (...) {
        throw map(std::current_exception());
    }
    co_await confirm(context);
    co_return AuthenticatorV3Remote{legacy.exists, legacy.snapshot, legacy.updatedAt};
}

QCoro::Task<AuthenticatorV3Remote> AuthenticatorV3Sync::recover(QString recoveryCode, QString userId)
{
    const AuthorizationContext context = co_await authorize(userId);
    AuthenticatorV3VaultRemote remote;
    try {
        remote = co_await m_api.fetchVault(context);
    } catch (...) {
        throw map(std::current_exception());
    }
    co_await confirm(context);
    if (!remote.meta.exists || !remote.envelope)
        raiseSync(SyncCase::encryptionSetupRequired);

    std::optional<AuthenticatorVaultKeyMaterial> material;
    std::optional<VaultSyncSnapshot> snapshot;
    try {
        material = AuthenticatorVaultCrypto::recoverMaterial(*remote.envelope, recoveryCode, userId);
        snapshot = AuthenticatorVaultCrypto::decrypt(*remote.envelope, userId, *material);
    } catch (const AuthenticatorVaultCryptoError &error) {
        raiseSync(error.value() == CryptoCase::invalidRecoveryKey ? SyncCase::invalidRecoveryKey : SyncCase::crypto);
    }
    platform::AsyncGate::Hold hold(m_keyGate);
    co_await hold.enter();
    co_await saveMaterial(*material, userId);
    m_pendingWrite.reset();
    co_return AuthenticatorV3Remote{true, std::move(snapshot), remote.meta.revision};
}

AuthenticatorV3Sync::PendingWrite AuthenticatorV3Sync::writeFor(const VaultSyncSnapshot &snapshot, std::optional<qint64> baseRevision,
                                                                const QString &userId, const AuthenticatorVaultKeyMaterial &material)
{
    QByteArray print;
    try {
        print = fingerprint(snapshot, baseRevision);
    } catch (const std::exception &) {
        raiseSync(SyncCase::crypto);
    }
    if (m_pendingWrite && m_pendingWrite->userId == userId && m_pendingWrite->keyId == material.keyId()
        && m_pendingWrite->fingerprint == print)
        return *m_pendingWrite;
    AuthenticatorVaultEnvelope envelope;
    try {
        envelope = AuthenticatorVaultCrypto::encrypt(snapshot, userId, material);
    } catch (const AuthenticatorVaultCryptoError &) {
        raiseSync(SyncCase::crypto);
    }
    m_pendingWrite = PendingWrite{userId, material.keyId(), print, std::move(envelope), newIdempotencyKey()};
    return *m_pendingWrite;
}

void AuthenticatorV3Sync::clearPendingIf(const QString &idempotencyKey)
{
    if (m_pendingWrite && m_pendingWrite->idempotencyKey == idempotencyKey)
        m_pendingWrite.reset();
}

QCoro::Task<qint64> AuthenticatorV3Sync::push(VaultSyncSnapshot snapshot, std::optional<qint64> baseRevision, QString userId)
{
    const AuthorizationContext context = co_await authorize(userId);
    platform::AsyncGate::Hold hold(m_keyGate);
    co_await hold.enter();
    const std::optional<AuthenticatorVaultKeyMaterial> material = co_await loadMaterial(userId);
    if (!material)
        raiseSync(SyncCase::encryptionSetupRequired);
    const PendingWrite write = writeFor(snapshot, baseRevision, userId, *material);
    hold.leave();

    AuthenticatorV3PutResult result;
    try {
        result = co_await m_api.putVault(write.envelope, baseRevision, write.idempotencyKey, context);
        co_await m_authorizer.requireCurrentAuthorizationContext(context);
    } catch (...) {
        const AuthenticatorV3SyncError error = map(std::current_exception());
        if (!isSyncConflict(error))
            throw error;
        clearPendingIf(write.idempotencyKey);
        raiseSync(SyncCase::conflict);
    }
    clearPendingIf(write.idempotencyKey);
    co_return result.revision;
}

} // namespace tavrix
