#include "DAVev/Authenticator/AuthenticatorV3API.h"

#include "DAVev/Authenticator/AuthenticatorVaultCrypto.h"
#include "DAVev/Core/ReferenceDate.h"
#include "DAVev/Net/CorvathV3APIClient.h"
#include "DAVev/Net/StrictV3Container.h"

namespace tavrix {

namespace {

[[noreturn]] void refuse()
{
    throw CorvathV3APIError::invalidResponse();
}

std::optional<qint64> optionalWhole(const JsonReader &object, const char *key)
{
    const auto member = object.optionalMember(key);
    return member ? std::optional<qint64>(member->wholeNumber()) : std::nullopt;
}

// The four metadata members, both optional ones required as keys.
AuthenticatorV3Meta readVaultMeta(const JsonReader &object)
{
    if (!object.contains("revision") || !object.contains("updatedAt"))
        object.fail(JsonReader::Error::Kind::keyNotFound, QStringLiteral("No revision or updatedAt key."));
    return {object.boolean("exists"), optionalWhole(object, "revision"), optionalWhole(object, "updatedAt"),
            object.member("ciphertextBytes").wholeNumber()};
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

struct VaultMetaWire {
    AuthenticatorV3Meta meta;

    static VaultMetaWire fromJson(const JsonReader &reader)
    {
        return {readVaultMeta(strictV3Container(reader, {"exists", "revision", "updatedAt", "ciphertextBytes"}))};
    }
};

struct VaultDataWire {
    AuthenticatorV3Meta meta;
    std::optional<AuthenticatorVaultEnvelope> envelope;

    static VaultDataWire fromJson(const JsonReader &reader)
    {
        const JsonReader &object = strictV3Container(reader, {"exists", "revision", "updatedAt", "ciphertextBytes", "envelope"});
        const auto envelope = object.optionalMember("envelope");
        return {readVaultMeta(object), envelope ? std::optional(AuthenticatorVaultEnvelope::fromJson(*envelope)) : std::nullopt};
    }
};

struct VaultLegacyWire {
    bool exists = false;
    std::optional<VaultSyncSnapshot> vault;
    std::optional<qint64> updatedAt;
    std::optional<qint64> vaultBytes;

    static VaultLegacyWire fromJson(const JsonReader &reader)
    {
        const JsonReader &object = strictV3Container(reader, {"exists", "vault", "updatedAt", "vaultBytes"});
        const auto vault = object.optionalMember("vault");
        return {object.boolean("exists"), vault ? std::optional(AuthenticatorV3API::legacySnapshot(*vault)) : std::nullopt,
                optionalWhole(object, "updatedAt"), optionalWhole(object, "vaultBytes")};
    }
};

struct VaultPutWire {
    AuthenticatorV3PutResult result;

    static VaultPutWire fromJson(const JsonReader &reader)
    {
        const JsonReader &object = strictV3Container(reader, {"revision", "updatedAt", "ciphertextBytes"});
        return {{object.member("revision").wholeNumber(), object.member("updatedAt").wholeNumber(),
                 object.member("ciphertextBytes").wholeNumber()}};
    }
};

// Seconds since 2001 as Unix milliseconds; anything else is left for the record to judge.
void convertLegacyDate(nlohmann::json &record, const char *key)
{
    const auto found = record.find(key);
    if (found != record.end() && found->is_number())
        *found = (found->get<double>() + ReferenceDate::unixOffset) * 1000.0;
}

} // namespace

VaultSyncSnapshot AuthenticatorV3API::legacySnapshot(const JsonReader &vault)
{
    nlohmann::json converted = vault.value();
    if (converted.is_object()) {
        const auto accounts = converted.find("accounts");
        if (accounts != converted.end() && accounts->is_array()) {
            for (nlohmann::json &account : *accounts) {
                if (account.is_object()) {
                    convertLegacyDate(account, "createdAt");
                    convertLegacyDate(account, "updatedAt");
                }
            }
        }
    }
    return VaultSyncSnapshot::fromJson(JsonReader(converted, vault.path()));
}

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
