#pragma once

#include "DAVev/Authenticator/AuthenticatorV3SyncError.h"
#include "DAVev/Authenticator/AuthenticatorV3Syncing.h"
#include "DAVev/Authenticator/AuthenticatorVaultCrypto.h"
#include "DAVev/Net/AuthorizationContext.h"
#include "Platform/Runtime/AsyncGate.h"

#include <exception>

namespace tavrix {

class AuthenticatorV3Authorizing;
class AuthenticatorV3Transport;
class CorvathV3VaultMaterialStore;

// Where the vault meets the service: seals before anything leaves, opens what comes back,
// keeps each user's keys in the keyring, and checks before and after every exchange that the
// session still belongs to the user it works for. A write that failed for any reason but a
// conflict is sent again unchanged, same envelope and same Idempotency-Key, while the user,
// keys and content are the same. Keyring work and the pending write change one operation at a
// time; exchanges may overlap. Main thread.
class AuthenticatorV3Sync final : public AuthenticatorV3Syncing {
public:
    AuthenticatorV3Sync(AuthenticatorV3Transport &api, CorvathV3VaultMaterialStore &store, AuthenticatorV3Authorizing &authorizer)
        : m_api(api), m_store(store), m_authorizer(authorizer)
    {
    }

    QCoro::Task<AuthenticatorV3RecoverySetup> prepareEncryption(VaultSyncSnapshot snapshot, QString userId) override;
    QCoro::Task<AuthenticatorV3Remote> fetch(QString userId) override;
    QCoro::Task<AuthenticatorV3Remote> fetchLegacyVault(QString userId) override;
    QCoro::Task<AuthenticatorV3Remote> recover(QString recoveryCode, QString userId) override;
    QCoro::Task<qint64> push(VaultSyncSnapshot snapshot, std::optional<qint64> baseRevision, QString userId) override;

    // Any failure as the engine reports it.
    static AuthenticatorV3SyncError map(std::exception_ptr error);
    // Equal exactly for equal snapshots and base revisions.
    static QByteArray fingerprint(const VaultSyncSnapshot &snapshot, std::optional<qint64> baseRevision);

private:
    struct PendingWrite {
        QString userId;
        QByteArray keyId;
        QByteArray fingerprint;
        AuthenticatorVaultEnvelope envelope;
        QString idempotencyKey;
    };

    QCoro::Task<AuthorizationContext> authorize(const QString &userId);
    QCoro::Task<void> confirm(const AuthorizationContext &context);
    QCoro::Task<std::optional<AuthenticatorVaultKeyMaterial>> loadMaterial(const QString &userId);
    QCoro::Task<void> saveMaterial(const AuthenticatorVaultKeyMaterial &material, const QString &userId);
    // The write to send: the pending one again, or a new one that becomes pending.
    PendingWrite writeFor(const VaultSyncSnapshot &snapshot, std::optional<qint64> baseRevision, const QString &userId,
                          const AuthenticatorVaultKeyMaterial &material);
    void clearPendingIf(const QString &idempotencyKey);

    AuthenticatorV3Transport &m_api;
    CorvathV3VaultMaterialStore &m_store;
    AuthenticatorV3Authorizing &m_authorizer;
    platform::AsyncGate m_keyGate;
    std::optional<PendingWrite> m_pendingWrite;
};

} // namespace tavrix
