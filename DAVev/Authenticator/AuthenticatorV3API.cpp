#include "DAVev/Authenticator/AuthenticatorV3API.h"

#include "DAVev/Authenticator/AuthenticatorV3Wire.h"
#include "DAVev/Authenticator/AuthenticatorVaultCrypto.h"
#include "DAVev/Net/CorvathV3APIClient.h"

namespace tavrix {

namespace {

[[noreturn]] void refuse()
{
    throw CorvathV3APIError::invalidResponse();
}

AuthenticatorV3Meta validatedMeta(const AuthenticatorV3Meta &meta)
{
    if (meta.exists) {
        if (meta.revision.value_or(0) < 1 || meta.updatedAt.value_or(0) < 1
            || meta.ciphertextBytes < AuthenticatorVaultCrypto::minimumBoxLength)
            refuse();
    } else if (meta.revision || meta.updatedAt || meta.ciphertextBytes != 0) {
        refuse();
    }
    return meta;
}

void checkedEnvelope(const AuthenticatorVaultEnvelope &envelope)
{
    try {
        AuthenticatorVaultCrypto::validateEnvelope(envelope);
    } catch (const AuthenticatorVaultCryptoError &) {
        refuse();
    }
}

} // namespace

nlohmann::json AuthenticatorV3API::putPayload(const AuthenticatorVaultEnvelope &envelope, std::optional<qint64> baseRevision)
{
    nlohmann::json body = envelope.toJson();
    if (baseRevision)
        body["baseRevision"] = *baseRevision;
    return body;
}

QCoro::Task<AuthenticatorV3Meta> AuthenticatorV3API::fetchMeta(AuthorizationContext authorization)
{
    const std::optional<AuthorizationContext> context = std::move(authorization);
    const VaultMetaWire wire = co_await m_api.get<VaultMetaWire>(metaPath, context);
    co_return validatedMeta(wire.meta);
}

QCoro::Task<AuthenticatorV3VaultRemote> AuthenticatorV3API::fetchVault(AuthorizationContext authorization)
{
    const std::optional<AuthorizationContext> context = std::move(authorization);
    const VaultDataWire wire = co_await m_api.get<VaultDataWire>(vaultPath, context);
    const AuthenticatorV3Meta meta = validatedMeta(wire.meta);
    if (meta.exists != wire.envelope.has_value())
        refuse();
    if (wire.envelope)
        checkedEnvelope(*wire.envelope);
    co_return AuthenticatorV3VaultRemote{meta, wire.envelope};
}

QCoro::Task<AuthenticatorV3LegacyRemote> AuthenticatorV3API::fetchLegacyVault(AuthorizationContext authorization)
{
    const std::optional<AuthorizationContext> context = std::move(authorization);
    const VaultLegacyWire wire = co_await m_api.get<VaultLegacyWire>(legacyPath, context);
    if (wire.exists != wire.vault.has_value() || (wire.updatedAt && *wire.updatedAt < 1) || (wire.vaultBytes && *wire.vaultBytes < 0))
        refuse();
    co_return AuthenticatorV3LegacyRemote{wire.exists, wire.vault, wire.updatedAt};
}

QCoro::Task<AuthenticatorV3PutResult> AuthenticatorV3API::putVault(AuthenticatorVaultEnvelope envelope, std::optional<qint64> baseRevision,
                                                                   QString idempotencyKey, AuthorizationContext authorization)
{
    if ((baseRevision && *baseRevision < 1) || !CorvathV3APIClient::validIdempotencyKey(idempotencyKey))
        refuse();
    checkedEnvelope(envelope);
    const nlohmann::json body = putPayload(envelope, baseRevision);
    const std::optional<QString> key = std::move(idempotencyKey);
    const std::optional<AuthorizationContext> context = std::move(authorization);
    const VaultPutWire wire = co_await m_api.put<VaultPutWire>(vaultPath, body, key, context);
    const AuthenticatorV3PutResult &result = wire.result;
    if (result.revision < 1 || result.updatedAt < 1 || result.ciphertextBytes < AuthenticatorVaultCrypto::minimumBoxLength)
        refuse();
    co_return result;
}

} // namespace tavrix
