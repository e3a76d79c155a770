#include "DAVev/Authenticator/AuthenticatorVaultCrypto.h"

#include "DAVev/Core/JsonReader.h"
#include "Platform/Crypto/Crypto.h"
#include "Platform/Files/JsonWriter.h"

#include <unicode/uchar.h>

#include <stdexcept>

namespace tavrix {

namespace {

using Case = AuthenticatorVaultCryptoError::Case;
using platform::Crypto;

constexpr int wrapKeyLength = 32;

[[noreturn]] void raise(Case value)
{
    throw AuthenticatorVaultCryptoError(value);
}

bool isBase64URLText(const QString &text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool allowed = (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'-'
            || u == u'_';
        if (!allowed)
            return false;
    }
    return true;
}

QByteArray decodedOfLength(const QString &text, int length)
{
    const QByteArray bytes = AuthenticatorVaultCrypto::decodeBase64URL(text);
    if (bytes.size() != length)
        raise(Case::invalidEnvelope);
    return bytes;
}

QByteArray wrapKey(const QByteArray &recoveryKey, const QByteArray &salt)
{
    const auto key = Crypto::hkdf(Crypto::Digest::sha256, recoveryKey, salt, AuthenticatorVaultCrypto::wrapInfo, wrapKeyLength);
    if (!key || key->size() != wrapKeyLength)
        raise(Case::authenticationFailed);
    return *key;
}

QString withoutWhiteSpace(const QString &code)
{
    QString out;
    out.reserve(code.size());
    for (const char32_t point : code.toUcs4()) {
        if (!u_isUWhiteSpace(static_cast<UChar32>(point)))
            out.append(QString::fromUcs4(&point, 1));
    }
    return out;
}

} // namespace

QString AuthenticatorVaultCrypto::encodeBase64URL(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QByteArray AuthenticatorVaultCrypto::decodeBase64URL(const QString &text)
{
    if (text.isEmpty() || !isBase64URLText(text))
        raise(Case::invalidEnvelope);
    QString padded = text;
    padded.replace(QLatin1Char('-'), QLatin1Char('+')).replace(QLatin1Char('_'), QLatin1Char('/'));
    padded.append(QString((4 - padded.size() % 4) % 4, QLatin1Char('=')));
    const auto decoded = QByteArray::fromBase64Encoding(padded.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || encodeBase64URL(*decoded) != text)
        raise(Case::invalidEnvelope);
    return *decoded;
}

QByteArray AuthenticatorVaultCrypto::vaultAAD(const QString &userId, const QString &keyIdText)
{
    return (vaultLabel + userId + QLatin1Char(':') + keyIdText).toUtf8();
}

QByteArray AuthenticatorVaultCrypto::recoveryAAD(const QString &userId, const QString &keyIdText)
{
    return (recoveryLabel + userId + QLatin1Char(':') + keyIdText).toUtf8();
}

QByteArray AuthenticatorVaultCrypto::randomBytes(int count)
{
    try {
        return Crypto::randomBytes(count);
    } catch (const std::runtime_error &) {
        raise(Case::randomGenerationFailed);
    }
}

QString AuthenticatorVaultCrypto::recoveryCode(const AuthenticatorVaultKeyMaterial &material)
{
    return encodeBase64URL(material.recoveryKey());
}

GeneratedAuthenticatorVault AuthenticatorVaultCrypto::create(const VaultSyncSnapshot &snapshot, const QString &userId)
{
    QByteArray keyId = randomBytes(AuthenticatorVaultKeyMaterial::keyIdLength);
    QByteArray vaultKey = randomBytes(AuthenticatorVaultKeyMaterial::keyLength);
    QByteArray recoveryKey = randomBytes(AuthenticatorVaultKeyMaterial::keyLength);
    const auto material = AuthenticatorVaultKeyMaterial::make(std::move(keyId), std::move(vaultKey), std::move(recoveryKey));
    if (!material)
        raise(Case::invalidKeyMaterial);
    AuthenticatorVaultEnvelope envelope = encrypt(snapshot, userId, *material);
    return {std::move(envelope), *material, recoveryCode(*material)};
}

AuthenticatorVaultEnvelope AuthenticatorVaultCrypto::encrypt(const VaultSyncSnapshot &snapshot, const QString &userId,
                                                             const AuthenticatorVaultKeyMaterial &material)
{
    const QByteArray salt = randomBytes(saltLength);
    const QByteArray vaultNonce = randomBytes(Crypto::gcmNonceLength);
    const QByteArray wrapNonce = randomBytes(Crypto::gcmNonceLength);
    return seal(snapshot, userId, material, salt, vaultNonce, wrapNonce);
}

AuthenticatorVaultEnvelope AuthenticatorVaultCrypto::seal(const VaultSyncSnapshot &snapshot, const QString &userId,
                                                          const AuthenticatorVaultKeyMaterial &material, const QByteArray &salt,
                                                          const QByteArray &vaultNonce, const QByteArray &wrapNonce)
{
    if (userId.isEmpty() || salt.size() != saltLength)
        raise(Case::invalidKeyMaterial);
    const QString keyIdText = encodeBase64URL(material.keyId());
    QByteArray plaintext;
    try {
        plaintext = platform::JsonWriter::compact(snapshot.toJson());
    } catch (const std::exception &) {
        raise(Case::encodingFailed);
    }
    const auto vaultBox = Crypto::aesGcmSeal(material.vaultKey(), plaintext, vaultAAD(userId, keyIdText), vaultNonce);
    if (!vaultBox)
        raise(Case::authenticationFailed);
    const auto wrapBox = Crypto::aesGcmSeal(wrapKey(material.recoveryKey(), salt), material.vaultKey(),
                                            recoveryAAD(userId, keyIdText), wrapNonce);
    if (!wrapBox)
        raise(Case::authenticationFailed);
    return {1,
            QStringLiteral("A256GCM"),
            QStringLiteral("application/json"),
            keyIdText,
            encodeBase64URL(*vaultBox),
            {1, QStringLiteral("HKDF-SHA256"), QStringLiteral("A256GCM"), encodeBase64URL(salt), encodeBase64URL(*wrapBox)}};
}

void AuthenticatorVaultCrypto::validateEnvelope(const AuthenticatorVaultEnvelope &envelope)
{
    const AuthenticatorRecoveryEnvelope &recovery = envelope.recovery;
    if (envelope.cryptoVersion != 1 || envelope.cipher != u"A256GCM" || envelope.contentType != u"application/json"
        || recovery.version != 1 || recovery.kdf != u"HKDF-SHA256" || recovery.cipher != u"A256GCM")
        raise(Case::invalidEnvelope);
    decodedOfLength(envelope.keyId, AuthenticatorVaultKeyMaterial::keyIdLength);
    if (decodeBase64URL(envelope.vaultCiphertext).size() < minimumBoxLength)
        raise(Case::invalidEnvelope);
    decodedOfLength(recovery.salt, saltLength);
    decodedOfLength(recovery.wrappedKey, wrappedKeyLength);
}

VaultSyncSnapshot AuthenticatorVaultCrypto::decrypt(const AuthenticatorVaultEnvelope &envelope, const QString &userId,
                                                    const AuthenticatorVaultKeyMaterial &material)
{
    validateEnvelope(envelope);
    if (encodeBase64URL(material.keyId()) != envelope.keyId)
        raise(Case::invalidKeyMaterial);
    const QByteArray box = decodeBase64URL(envelope.vaultCiphertext);
    const auto plaintext = Crypto::aesGcmOpen(material.vaultKey(), box, vaultAAD(userId, envelope.keyId));
    if (!plaintext)
        raise(Case::authenticationFailed);
    try {
        return VaultSyncSnapshot::fromJson(JsonReader(JsonReader::parse(*plaintext)));
    } catch (const std::exception &) {
        raise(Case::encodingFailed);
    }
}

AuthenticatorVaultKeyMaterial AuthenticatorVaultCrypto::recoverMaterial(const AuthenticatorVaultEnvelope &envelope,
                                                                        const QString &recoveryCode, const QString &userId)
{
    validateEnvelope(envelope);
    QByteArray recoveryKey;
    try {
        recoveryKey = decodeBase64URL(withoutWhiteSpace(recoveryCode));
    } catch (const AuthenticatorVaultCryptoError &) {
        raise(Case::invalidRecoveryKey);
    }
    if (recoveryKey.size() != AuthenticatorVaultKeyMaterial::keyLength)
        raise(Case::invalidRecoveryKey);
    const QByteArray salt = decodedOfLength(envelope.recovery.salt, saltLength);
    const QByteArray wrapped = decodedOfLength(envelope.recovery.wrappedKey, wrappedKeyLength);
    const auto vaultKey = Crypto::aesGcmOpen(wrapKey(recoveryKey, salt), wrapped, recoveryAAD(userId, envelope.keyId));
    if (!vaultKey)
        raise(Case::invalidRecoveryKey);
    auto material = AuthenticatorVaultKeyMaterial::make(decodeBase64URL(envelope.keyId), *vaultKey, recoveryKey);
    if (!material)
        raise(Case::invalidEnvelope);
    return *material;
}

} // namespace tavrix
