#pragma once

#include "DAVev/Authenticator/AuthenticatorV3Transport.h"

namespace tavrix {

class CorvathV3APIClient;

// The four vault-sync endpoints. Every reply is checked for consistency and every envelope,
// coming or going, for its one valid form; each failed check is `invalidResponse`, and a
// write that fails its checks sends nothing.
class AuthenticatorV3API final : public AuthenticatorV3Transport {
public:
    static inline const QString metaPath = QStringLiteral("/api/v3/vaskor/sync/meta");
    static inline const QString vaultPath = QStringLiteral("/api/v3/vaskor/sync/vault");
    static inline const QString legacyPath = QStringLiteral("/api/v3/vaskor/sync/migration/legacy-vault");

    explicit AuthenticatorV3API(CorvathV3APIClient &api) : m_api(api) {}

    QCoro::Task<AuthenticatorV3Meta> fetchMeta(AuthorizationContext authorization) override;
    QCoro::Task<AuthenticatorV3VaultRemote> fetchVault(AuthorizationContext authorization) override;
    QCoro::Task<AuthenticatorV3LegacyRemote> fetchLegacyVault(AuthorizationContext authorization) override;
    QCoro::Task<AuthenticatorV3PutResult> putVault(AuthenticatorVaultEnvelope envelope, std::optional<qint64> baseRevision,
                                                  QString idempotencyKey, AuthorizationContext authorization) override;

    // The write's body: the envelope's members with "baseRevision" beside them when there is one.
    static nlohmann::json putPayload(const AuthenticatorVaultEnvelope &envelope, std::optional<qint64> baseRevision);

private:
    CorvathV3APIClient &m_api;
};

} // namespace tavrix
