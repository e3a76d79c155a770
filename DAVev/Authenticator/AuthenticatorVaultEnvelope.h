#pragma once

#include <QString>

#include <nlohmann/json.hpp>

namespace tavrix {

class JsonReader;

// The wrapped vault key inside an envelope. Byte strings stay in their Base64url text; nothing
// is checked on reading but the member set and the JSON types.
struct AuthenticatorRecoveryEnvelope {
    qint64 version = 1;
    QString kdf;
    QString cipher;
    QString salt;
    QString wrappedKey;

    nlohmann::json toJson() const;
    // Throws `JsonReader::Error`, for an undeclared member too.
    static AuthenticatorRecoveryEnvelope fromJson(const JsonReader &reader);

    bool operator==(const AuthenticatorRecoveryEnvelope &) const = default;
};

// The sealed vault as the web service stores it.
struct AuthenticatorVaultEnvelope {
    qint64 cryptoVersion = 1;
    QString cipher;
    QString contentType;
    QString keyId;
    QString vaultCiphertext;
    AuthenticatorRecoveryEnvelope recovery;

    nlohmann::json toJson() const;
    // Throws `JsonReader::Error`, for an undeclared member too.
    static AuthenticatorVaultEnvelope fromJson(const JsonReader &reader);

    bool operator==(const AuthenticatorVaultEnvelope &) const = default;
};

} // namespace tavrix
