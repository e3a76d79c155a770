#pragma once

#include "DAVev/Authenticator/AuthenticatorVaultCryptoError.h"
#include "DAVev/Authenticator/AuthenticatorVaultEnvelope.h"
#include "DAVev/Authenticator/VaultSyncSnapshot.h"
#include "DAVev/Net/AuthenticatorVaultKeyMaterial.h"

namespace tavrix {

struct GeneratedAuthenticatorVault {
    AuthenticatorVaultEnvelope envelope;
    AuthenticatorVaultKeyMaterial material;
    QString recoveryCode;

    bool operator==(const GeneratedAuthenticatorVault &) const = default;
};

// End-to-end sealing of the vault: AES-256-GCM under the user's vault key, which travels
// wrapped under a key derived from the recovery key. Both boxes bind the user id and the key
// id, so an envelope opens only for the account and key set it was made for. Everything but
// `recoveryCode` throws `AuthenticatorVaultCryptoError`; nothing keeps state.
class AuthenticatorVaultCrypto {
public:
    static inline const QString vaultLabel = QStringLiteral("corvath.vaskor.v2:vault:");
    static inline const QString recoveryLabel = QStringLiteral("corvath.vaskor.v2:recovery:");
    static inline const QByteArray wrapInfo = QByteArrayLiteral("corvath.vaskor.v2.recovery-wrap");
    static constexpr int saltLength = 16;
    static constexpr int minimumBoxLength = 28;
    static constexpr int wrappedKeyLength = 60;

    static GeneratedAuthenticatorVault create(const VaultSyncSnapshot &snapshot, const QString &userId);
    // A fresh salt and fresh nonces on every call.
    static AuthenticatorVaultEnvelope encrypt(const VaultSyncSnapshot &snapshot, const QString &userId,
                                              const AuthenticatorVaultKeyMaterial &material);
    static AuthenticatorVaultEnvelope seal(const VaultSyncSnapshot &snapshot, const QString &userId,
                                           const AuthenticatorVaultKeyMaterial &material, const QByteArray &salt,
                                           const QByteArray &vaultNonce, const QByteArray &wrapNonce);
    // Throws `invalidEnvelope` for anything but the one version, cipher and layout.
    static void validateEnvelope(const AuthenticatorVaultEnvelope &envelope);
    static VaultSyncSnapshot decrypt(const AuthenticatorVaultEnvelope &envelope, const QString &userId,
                                     const AuthenticatorVaultKeyMaterial &material);
    // White space anywhere in the code is ignored; nothing else is forgiven.
    static AuthenticatorVaultKeyMaterial recoverMaterial(const AuthenticatorVaultEnvelope &envelope,
                                                         const QString &recoveryCode, const QString &userId);
    static QString recoveryCode(const AuthenticatorVaultKeyMaterial &material);
    static QByteArray randomBytes(int count);

    static QString encodeBase64URL(const QByteArray &bytes);
    // Only the canonical text of some bytes; anything else throws `invalidEnvelope`.
    static QByteArray decodeBase64URL(const QString &text);
    static QByteArray vaultAAD(const QString &userId, const QString &keyIdText);
    static QByteArray recoveryAAD(const QString &userId, const QString &keyIdText);
};

} // namespace tavrix
