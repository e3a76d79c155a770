#pragma once

#include <QByteArray>

#include <nlohmann/json.hpp>

#include <optional>

namespace tavrix {

class JsonReader;

// One user's vault keys. The lengths are checked whenever a value is made, decoding included:
// the cipher picks AES-128 for a 16-byte key, so a damaged vault key would otherwise seal
// silently with the wrong strength.
class AuthenticatorVaultKeyMaterial {
public:
    static constexpr int keyIdLength = 16;
    static constexpr int keyLength = 32;

    static std::optional<AuthenticatorVaultKeyMaterial> make(QByteArray keyId, QByteArray vaultKey, QByteArray recoveryKey);

    const QByteArray &keyId() const { return m_keyId; }
    const QByteArray &vaultKey() const { return m_vaultKey; }
    const QByteArray &recoveryKey() const { return m_recoveryKey; }

    // "keyId", "vaultKey", "recoveryKey" as standard Base64.
    nlohmann::json toJson() const;
    // Throws `JsonReader::Error`, for wrong lengths too.
    static AuthenticatorVaultKeyMaterial fromJson(const JsonReader &reader);

    bool operator==(const AuthenticatorVaultKeyMaterial &) const = default;

private:
    AuthenticatorVaultKeyMaterial(QByteArray keyId, QByteArray vaultKey, QByteArray recoveryKey)
        : m_keyId(std::move(keyId)), m_vaultKey(std::move(vaultKey)), m_recoveryKey(std::move(recoveryKey))
    {
    }

    QByteArray m_keyId;
    QByteArray m_vaultKey;
    QByteArray m_recoveryKey;
};

} // namespace tavrix
