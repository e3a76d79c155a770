#pragma once

#include "DAVev/Authenticator/AuthenticatorVaultEnvelope.h"
#include "DAVev/Authenticator/VaultSyncSnapshot.h"
#include "DAVev/Net/AuthorizationContext.h"

#include <QCoro/QCoroTask>

#include <optional>

namespace tavrix {

// The encrypted vault's state on the service: revision and time stamp present exactly when it
// exists.
struct AuthenticatorV3Meta {
    bool exists = false;
    std::optional<qint64> revision;
    std::optional<qint64> updatedAt;
    qint64 ciphertextBytes = 0;

    bool operator==(const AuthenticatorV3Meta &) const = default;
};

struct AuthenticatorV3VaultRemote {
    AuthenticatorV3Meta meta;
    // Present exactly when the vault exists, and already checked.
    std::optional<AuthenticatorVaultEnvelope> envelope;

    bool operator==(const AuthenticatorV3VaultRemote &) const = default;
};

// The plain vault an account kept on the service before encryption, for taking it over.
struct AuthenticatorV3LegacyRemote {
    bool exists = false;
    std::optional<VaultSyncSnapshot> snapshot;
    std::optional<qint64> updatedAt;

    bool operator==(const AuthenticatorV3LegacyRemote &) const = default;
};

struct AuthenticatorV3PutResult {
    qint64 revision = 0;
    qint64 updatedAt = 0;
    qint64 ciphertextBytes = 0;

    bool operator==(const AuthenticatorV3PutResult &) const = default;
};

// The sync engine's view of the vault endpoints. Failures are `CorvathV3APIError`.
class AuthenticatorV3Transport {
public:
    virtual ~AuthenticatorV3Transport() = default;

    virtual QCoro::Task<AuthenticatorV3Meta> fetchMeta(AuthorizationContext authorization) = 0;
    virtual QCoro::Task<AuthenticatorV3VaultRemote> fetchVault(AuthorizationContext authorization) = 0;
    virtual QCoro::Task<AuthenticatorV3LegacyRemote> fetchLegacyVault(AuthorizationContext authorization) = 0;
    virtual QCoro::Task<AuthenticatorV3PutResult> putVault(AuthenticatorVaultEnvelope envelope, std::optional<qint64> baseRevision,
                                                          QString idempotencyKey, AuthorizationContext authorization) = 0;
};

} // namespace tavrix
