#include "DAVev/Authenticator/AuthenticatorV3Wire.h"

#include "DAVev/Core/ReferenceDate.h"
#include "DAVev/Net/StrictV3Container.h"

namespace tavrix {

namespace {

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

// Seconds since 2001 as Unix milliseconds; anything else is left for the record to judge.
void convertLegacyDate(nlohmann::json &record, const char *key)
{
    const auto found = record.find(key);
    if (found != record.end() && found->is_number())
        *found = (found->get<double>() + ReferenceDate::unixOffset) * 1000.0;
}

} // namespace

VaultMetaWire VaultMetaWire::fromJson(const JsonReader &reader)
{
    return {readVaultMeta(strictV3Container(reader, {"exists", "revision", "updatedAt", "ciphertextBytes"}))};
}

VaultDataWire VaultDataWire::fromJson(const JsonReader &reader)
{
    const JsonReader &object = strictV3Container(reader, {"exists", "revision", "updatedAt", "ciphertextBytes", "envelope"});
    const auto envelope = object.optionalMember("envelope");
    return {readVaultMeta(object), envelope ? std::optional(AuthenticatorVaultEnvelope::fromJson(*envelope)) : std::nullopt};
}

VaultLegacyWire VaultLegacyWire::fromJson(const JsonReader &reader)
{
    const JsonReader &object = strictV3Container(reader, {"exists", "vault", "updatedAt", "vaultBytes"});
    const auto vault = object.optionalMember("vault");
    return {object.boolean("exists"), vault ? std::optional(legacySnapshot(*vault)) : std::nullopt,
            optionalWhole(object, "updatedAt"), optionalWhole(object, "vaultBytes")};
}

VaultPutWire VaultPutWire::fromJson(const JsonReader &reader)
{
    const JsonReader &object = strictV3Container(reader, {"revision", "updatedAt", "ciphertextBytes"});
    return {{object.member("revision").wholeNumber(), object.member("updatedAt").wholeNumber(),
             object.member("ciphertextBytes").wholeNumber()}};
}

VaultSyncSnapshot VaultLegacyWire::legacySnapshot(const JsonReader &vault)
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

} // namespace tavrix
