#pragma once

#include "DAVev/Authenticator/AuthenticatorVaultCrypto.h"
#include "tests/Authenticator/VaultTestSupport.h"
#include "tests/Support/TestPaths.h"

namespace tavrix::test {

inline const QString vaultUser = QStringLiteral("u-1");

// Bytes first, first + 1, … of the given length.
inline QByteArray countingBytes(int first, int length)
{
    QByteArray out(length, Qt::Uninitialized);
    for (int index = 0; index < length; ++index)
        out[index] = static_cast<char>(first + index);
    return out;
}

inline AuthenticatorVaultKeyMaterial fixedVaultMaterial(int first = 0x00)
{
    return *AuthenticatorVaultKeyMaterial::make(countingBytes(first, 16), countingBytes(first + 0x20, 32),
                                                countingBytes(first + 0x40, 32));
}

inline VaultSyncSnapshot twoAccountVault()
{
    return {{vaultRecord(QStringLiteral("ann")), vaultRecord(QStringLiteral("bob"), std::nullopt)}, {}, {}};
}

inline QString goldenEnvelopePath()
{
    return testsDir() + "/Authenticator/data/golden-envelope.json";
}

inline AuthenticatorVaultEnvelope envelopeFromText(const QByteArray &text)
{
    return AuthenticatorVaultEnvelope::fromJson(JsonReader(JsonReader::parse(text)));
}

} // namespace tavrix::test
