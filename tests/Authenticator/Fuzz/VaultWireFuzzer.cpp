// Feeds arbitrary input to every reader of the vault sync's outside data. The first byte picks
// the reader by its value modulo 8: 0 an envelope, 1 strict Base64url text, 2 a recovery code
// against a fixed envelope, 3 key material JSON, 4 to 7 the meta, vault, legacy and write
// replies. A reader may refuse the input but must never crash, trip a sanitizer or hang; an
// accepted envelope or key set reads back the same once written, and accepted Base64url text
// is exactly the text its bytes encode to.
#include "DAVev/Authenticator/AuthenticatorV3Wire.h"
#include "DAVev/Authenticator/AuthenticatorVaultCrypto.h"
#include "DAVev/Core/JsonReader.h"
#include "Platform/Files/JsonWriter.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace tavrix;

namespace {

void require(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

QByteArray counting(int first, int length)
{
    QByteArray out(length, '\0');
    for (int i = 0; i < length; ++i)
        out[i] = char(first + i);
    return out;
}

// The golden envelope's material, salt and nonces, over an empty vault.
const AuthenticatorVaultEnvelope &fixedEnvelope()
{
    static const AuthenticatorVaultEnvelope envelope = AuthenticatorVaultCrypto::seal(
        {}, QStringLiteral("u-1"), *AuthenticatorVaultKeyMaterial::make(counting(0, 16), counting(0x20, 32), counting(0x40, 32)),
        counting(0x60, 16), counting(0x70, 12), counting(0x80, 12));
    return envelope;
}

template <typename Record>
std::optional<Record> decoded(const QByteArray &bytes)
{
    try {
        return Record::fromJson(JsonReader(JsonReader::parse(bytes)));
    } catch (const JsonReader::Error &) {
        return std::nullopt;
    }
}

void envelope(const QByteArray &bytes)
{
    const auto read = decoded<AuthenticatorVaultEnvelope>(bytes);
    if (!read)
        return;
    require(decoded<AuthenticatorVaultEnvelope>(platform::JsonWriter::compact(read->toJson())) == read, "envelope round trip");
    try {
        AuthenticatorVaultCrypto::validateEnvelope(*read);
        AuthenticatorVaultCrypto::decrypt(*read, QStringLiteral("u-1"),
                                          *AuthenticatorVaultKeyMaterial::make(counting(0, 16), counting(0x20, 32), counting(0x40, 32)));
    } catch (const AuthenticatorVaultCryptoError &) {
    }
}

void base64url(const QByteArray &bytes)
{
    const QString text = QString::fromUtf8(bytes);
    try {
        const QByteArray value = AuthenticatorVaultCrypto::decodeBase64URL(text);
        require(AuthenticatorVaultCrypto::encodeBase64URL(value) == text, "canonical Base64url");
    } catch (const AuthenticatorVaultCryptoError &) {
    }
}

void recoveryCode(const QByteArray &bytes)
{
    try {
        const AuthenticatorVaultKeyMaterial material =
            AuthenticatorVaultCrypto::recoverMaterial(fixedEnvelope(), QString::fromUtf8(bytes), QStringLiteral("u-1"));
        require(material.keyId() == counting(0, 16), "only the true code opens the key");
    } catch (const AuthenticatorVaultCryptoError &) {
    }
}

void keyMaterial(const QByteArray &bytes)
{
    const auto read = decoded<AuthenticatorVaultKeyMaterial>(bytes);
    if (read)
        require(decoded<AuthenticatorVaultKeyMaterial>(platform::JsonWriter::compact(read->toJson())) == read, "key material round trip");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    switch (data[0] % 8) {
    case 0:
        envelope(bytes);
        break;
    case 1:
        base64url(bytes);
        break;
    case 2:
        recoveryCode(bytes);
        break;
    case 3:
        keyMaterial(bytes);
        break;
    case 4:
        decoded<VaultMetaWire>(bytes);
        break;
    case 5:
        decoded<VaultDataWire>(bytes);
        break;
    case 6:
        decoded<VaultLegacyWire>(bytes);
        break;
    default:
        decoded<VaultPutWire>(bytes);
        break;
    }
    return 0;
}
