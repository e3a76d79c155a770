#include "DAVev/Authenticator/AuthenticatorVaultEnvelope.h"

#include "DAVev/Net/StrictV3Container.h"

namespace tavrix {

nlohmann::json AuthenticatorRecoveryEnvelope::toJson() const
{
    return {{"version", version}, {"kdf", kdf.toStdString()}, {"cipher", cipher.toStdString()},
            {"salt", salt.toStdString()}, {"wrappedKey", wrappedKey.toStdString()}};
}

AuthenticatorRecoveryEnvelope AuthenticatorRecoveryEnvelope::fromJson(const JsonReader &reader)
{
    const JsonReader &object = strictV3Container(reader, {"version", "kdf", "cipher", "salt", "wrappedKey"});
    return {object.member("version").wholeNumber(), object.string("kdf"), object.string("cipher"), object.string("salt"),
            object.string("wrappedKey")};
}

nlohmann::json AuthenticatorVaultEnvelope::toJson() const
{
    return {{"cryptoVersion", cryptoVersion},     {"cipher", cipher.toStdString()},
            {"contentType", contentType.toStdString()}, {"keyId", keyId.toStdString()},
            {"vaultCiphertext", vaultCiphertext.toStdString()}, {"recovery", recovery.toJson()}};
}

AuthenticatorVaultEnvelope AuthenticatorVaultEnvelope::fromJson(const JsonReader &reader)
{
    const JsonReader &object =
        strictV3Container(reader, {"cryptoVersion", "cipher", "contentType", "keyId", "vaultCiphertext", "recovery"});
    return {object.member("cryptoVersion").wholeNumber(),
            object.string("cipher"),
            object.string("contentType"),
            object.string("keyId"),
            object.string("vaultCiphertext"),
            AuthenticatorRecoveryEnvelope::fromJson(object.member("recovery"))};
}

} // namespace tavrix
