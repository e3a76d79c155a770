#include "DAVev/Net/AuthenticatorVaultKeyMaterial.h"

#include "DAVev/Core/JsonReader.h"
#include "DAVev/Core/StandardBase64.h"

namespace tavrix {

namespace {

QByteArray bytesOf(const JsonReader &reader, const char *key)
{
    const JsonReader member = reader.member(key);
    const auto bytes = StandardBase64::decode(member.string());
    if (!bytes)
        member.fail(JsonReader::Error::Kind::dataCorrupted, QStringLiteral("Invalid Base64 text."));
    return *bytes;
}

std::string base64(const QByteArray &bytes)
{
    return bytes.toBase64().toStdString();
}

} // namespace

std::optional<AuthenticatorVaultKeyMaterial> AuthenticatorVaultKeyMaterial::make(QByteArray keyId, QByteArray vaultKey,
                                                                                 QByteArray recoveryKey)
{
    if (keyId.size() != keyIdLength || vaultKey.size() != keyLength || recoveryKey.size() != keyLength)
        return std::nullopt;
    return AuthenticatorVaultKeyMaterial(std::move(keyId), std::move(vaultKey), std::move(recoveryKey));
}

nlohmann::json AuthenticatorVaultKeyMaterial::toJson() const
{
    return {{"keyId", base64(m_keyId)}, {"vaultKey", base64(m_vaultKey)}, {"recoveryKey", base64(m_recoveryKey)}};
}

AuthenticatorVaultKeyMaterial AuthenticatorVaultKeyMaterial::fromJson(const JsonReader &reader)
{
    auto material = make(bytesOf(reader, "keyId"), bytesOf(reader, "vaultKey"), bytesOf(reader, "recoveryKey"));
    if (!material)
        reader.fail(JsonReader::Error::Kind::dataCorrupted, QStringLiteral("Vault keys of the wrong length."));
    return *material;
}

} // namespace tavrix
