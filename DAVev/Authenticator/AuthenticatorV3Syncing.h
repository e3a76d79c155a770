#pragma once

#include "DAVev/Authenticator/VaultSyncSnapshot.h"

#include <QCoro/QCoroTask>

#include <optional>

namespace tavrix {

// A vault as the store receives it. `updatedAt` is the encrypted vault's revision (the legacy
// vault's time stamp for that one), absent when nothing exists.
struct AuthenticatorV3Remote {
    bool exists = false;
    std::optional<VaultSyncSnapshot> snapshot;
    std::optional<qint64> updatedAt;

    bool operator==(const AuthenticatorV3Remote &) const = default;
};

struct AuthenticatorV3RecoverySetup {
    QString keyId;
    QString recoveryCode;
};

// The store's view of the vault sync engine; every failure is `AuthenticatorV3SyncError`.
class AuthenticatorV3Syncing {
public:
    virtual ~AuthenticatorV3Syncing() = default;

    virtual QCoro::Task<AuthenticatorV3RecoverySetup> prepareEncryption(VaultSyncSnapshot snapshot, QString userId) = 0;
    virtual QCoro::Task<AuthenticatorV3Remote> fetch(QString userId) = 0;
    virtual QCoro::Task<AuthenticatorV3Remote> fetchLegacyVault(QString userId) = 0;
    virtual QCoro::Task<AuthenticatorV3Remote> recover(QString recoveryCode, QString userId) = 0;
    virtual QCoro::Task<qint64> push(VaultSyncSnapshot snapshot, std::optional<qint64> baseRevision, QString userId) = 0;
};

} // namespace tavrix
