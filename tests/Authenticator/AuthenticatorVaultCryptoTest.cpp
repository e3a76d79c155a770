#include "DAVev/Authenticator/AuthenticatorVaultCrypto.h"

#include "Platform/Files/JsonWriter.h"
#include "Platform/Crypto/Crypto.h"
#include "tests/Authenticator/VaultCryptoTestSupport.h"

#include <gtest/gtest.h>

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>

#include <QRegularExpression>

#include <functional>

using namespace tavrix;
using namespace tavrix::test;

namespace {

using Case = AuthenticatorVaultCryptoError::Case;


std::optional<Case> failureOf(const std::function<void()> &step)
{
    try {
        step();
    } catch (const AuthenticatorVaultCryptoError &error) {
        return error.value();
    }
    return std::nullopt;
}

// The interoperable layout, written out with the library's own calls.
QByteArray evpHkdf(const QByteArray &key, const QByteArray &salt, const char *info)
{
    EVP_KDF *kdf = EVP_KDF_fetch(nullptr, "HKDF", nullptr);
    EVP_KDF_CTX *context = EVP_KDF_CTX_new(kdf);
    char digest[] = "SHA256";
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, const_cast<char *>(key.data()), static_cast<size_t>(key.size())),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, const_cast<char *>(salt.data()), static_cast<size_t>(salt.size())),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, const_cast<char *>(info), strlen(info)),
        OSSL_PARAM_construct_end()};
    QByteArray out(32, Qt::Uninitialized);
    const int ok = EVP_KDF_derive(context, reinterpret_cast<unsigned char *>(out.data()), 32, params);
    EVP_KDF_CTX_free(context);
    EVP_KDF_free(kdf);
    return ok == 1 ? out : QByteArray();
}

QByteArray evpGcmOpen(const QByteArray &key, const QByteArray &box, const QByteArray &aad)
{
    const auto *in = reinterpret_cast<const unsigned char *>(box.constData());
    const int bodyLength = static_cast<int>(box.size()) - 28;
    QByteArray tag = box.right(16);
    QByteArray out(bodyLength + 16, Qt::Uninitialized);
    auto *plain = reinterpret_cast<unsigned char *>(out.data());
    EVP_CIPHER_CTX *context = EVP_CIPHER_CTX_new();
    int length = 0;
    int last = 0;
    const bool ok = EVP_DecryptInit_ex(context, EVP_aes_256_gcm(), nullptr, reinterpret_cast<const unsigned char *>(key.data()), in) == 1
        && EVP_DecryptUpdate(context, nullptr, &length, reinterpret_cast<const unsigned char *>(aad.data()), static_cast<int>(aad.size())) == 1
        && EVP_DecryptUpdate(context, plain, &length, in + 12, bodyLength) == 1
        && EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_AEAD_SET_TAG, 16, tag.data()) == 1
        && EVP_DecryptFinal_ex(context, plain + length, &last) == 1;
    EVP_CIPHER_CTX_free(context);
    return ok ? out.left(length + last) : QByteArray("failed");
}

QByteArray b64url(const QString &text)
{
    return QByteArray::fromBase64(text.toLatin1(), QByteArray::Base64UrlEncoding);
}

AuthenticatorVaultEnvelope goldenEnvelope()
{
    return envelopeFromText(vaultFileBytes(goldenEnvelopePath()));
}

AuthenticatorVaultEnvelope sealedFixed(const QString &userId = vaultUser)
{
    return AuthenticatorVaultCrypto::seal(twoAccountVault(), userId, fixedVaultMaterial(), countingBytes(0x60, 16),
                                          countingBytes(0x70, 12), countingBytes(0x80, 12));
}

QString flipped(const QString &text, int index)
{
    QByteArray bytes = AuthenticatorVaultCrypto::decodeBase64URL(text);
    bytes[index] = static_cast<char>(bytes[index] ^ 0x01);
    return AuthenticatorVaultCrypto::encodeBase64URL(bytes);
}

} // namespace

TEST(AuthenticatorVaultCrypto, CreatedVaultHasTheTextLengthsAndOpensForItsUser)
{
    const auto vault = AuthenticatorVaultCrypto::create(twoAccountVault(), vaultUser);
    EXPECT_EQ(vault.envelope.keyId.size(), 22);
    EXPECT_EQ(vault.recoveryCode.size(), 43);
    EXPECT_TRUE(QStringLiteral("AEIMQUYcgkosw048").contains(vault.recoveryCode.back()));
    EXPECT_EQ(vault.envelope.recovery.salt.size(), 22);
    EXPECT_EQ(vault.envelope.recovery.wrappedKey.size(), 80);
    EXPECT_EQ(vault.recoveryCode, AuthenticatorVaultCrypto::recoveryCode(vault.material));
    AuthenticatorVaultCrypto::validateEnvelope(vault.envelope);
    EXPECT_EQ(AuthenticatorVaultCrypto::decrypt(vault.envelope, vaultUser, vault.material), twoAccountVault());
    EXPECT_EQ(AuthenticatorVaultCrypto::recoverMaterial(vault.envelope, vault.recoveryCode, vaultUser), vault.material);
}

TEST(AuthenticatorVaultCrypto, TwoSealsShareOnlyTheKeyId)
{
    const auto material = fixedVaultMaterial();
    const auto first = AuthenticatorVaultCrypto::encrypt(twoAccountVault(), vaultUser, material);
    const auto second = AuthenticatorVaultCrypto::encrypt(twoAccountVault(), vaultUser, material);
    EXPECT_EQ(first.keyId, second.keyId);
    EXPECT_NE(first.recovery.salt, second.recovery.salt);
    EXPECT_NE(first.vaultCiphertext, second.vaultCiphertext);
    EXPECT_NE(first.recovery.wrappedKey, second.recovery.wrappedKey);
    EXPECT_NE(b64url(first.vaultCiphertext).left(12), b64url(second.vaultCiphertext).left(12));
    EXPECT_NE(b64url(first.recovery.wrappedKey).left(12), b64url(second.recovery.wrappedKey).left(12));
}

TEST(AuthenticatorVaultCrypto, GoldenEnvelopeOpensWithTheInteroperableLayout)
{
    const AuthenticatorVaultEnvelope golden = goldenEnvelope();
    EXPECT_EQ(sealedFixed(), golden);

    const AuthenticatorVaultKeyMaterial material = fixedVaultMaterial();
    const QByteArray keyIdText = golden.keyId.toLatin1();
    EXPECT_EQ(b64url(golden.keyId), material.keyId());
    const QByteArray wrap = evpHkdf(material.recoveryKey(), b64url(golden.recovery.salt), "corvath.vaskor.v2.recovery-wrap");
    EXPECT_EQ(evpGcmOpen(wrap, b64url(golden.recovery.wrappedKey), "corvath.vaskor.v2:recovery:u-1:" + keyIdText),
              material.vaultKey());
    const QByteArray plaintext =
        evpGcmOpen(material.vaultKey(), b64url(golden.vaultCiphertext), "corvath.vaskor.v2:vault:u-1:" + keyIdText);
    EXPECT_EQ(VaultSyncSnapshot::fromJson(JsonReader(JsonReader::parse(plaintext))), twoAccountVault());
    EXPECT_EQ(b64url(golden.vaultCiphertext).left(12), countingBytes(0x70, 12));
    EXPECT_EQ(b64url(golden.recovery.wrappedKey).left(12), countingBytes(0x80, 12));
}

struct Rejection {
    const char *name;
    std::function<void()> step;
    Case expected;
};

TEST(AuthenticatorVaultCrypto, RejectsEachBrokenEnvelopeWithItsError)
{
    const auto material = fixedVaultMaterial();
    const auto code = AuthenticatorVaultCrypto::recoveryCode(material);
    const auto open = [material](AuthenticatorVaultEnvelope envelope, QString user = vaultUser) {
        return [=] { AuthenticatorVaultCrypto::decrypt(envelope, user, material); };
    };
    const auto recover = [code](AuthenticatorVaultEnvelope envelope, QString user = vaultUser) {
        return [=] { AuthenticatorVaultCrypto::recoverMaterial(envelope, code, user); };
    };
    const auto edited = [](const std::function<void(AuthenticatorVaultEnvelope &)> &edit) {
        AuthenticatorVaultEnvelope envelope = sealedFixed();
        edit(envelope);
        return envelope;
    };
    const auto ofLength = [](int length) { return AuthenticatorVaultCrypto::encodeBase64URL(countingBytes(1, length)); };
    // An authentic box of nothing: it opens, and nothing is no vault.
    const auto emptyBox = edited([&](AuthenticatorVaultEnvelope &e) {
        e.vaultCiphertext = AuthenticatorVaultCrypto::encodeBase64URL(*platform::Crypto::aesGcmSeal(
            material.vaultKey(), {}, AuthenticatorVaultCrypto::vaultAAD(vaultUser, e.keyId), countingBytes(9, 12)));
    });
    const QString keyIdB = [] {
        // 16 bytes leave four unused bits in the last character: "w" is canonical, "x" is not.
        QString text = sealedFixed().keyId;
        EXPECT_EQ(text.back(), QLatin1Char('w'));
        text.back() = QLatin1Char('x');
        return text;
    }();
    const std::vector<Rejection> table = {
        {"ciphertext bit", open(edited([](auto &e) { e.vaultCiphertext = flipped(e.vaultCiphertext, 20); })), Case::authenticationFailed},
        {"salt bit", recover(edited([](auto &e) { e.recovery.salt = flipped(e.recovery.salt, 3); })), Case::invalidRecoveryKey},
        {"wrapped bit", recover(edited([](auto &e) { e.recovery.wrappedKey = flipped(e.recovery.wrappedKey, 30); })), Case::invalidRecoveryKey},
        {"other key id", [=] { AuthenticatorVaultCrypto::decrypt(sealedFixed(), vaultUser, fixedVaultMaterial(0x01)); }, Case::invalidKeyMaterial},
        {"other vault key",
         [=] {
             AuthenticatorVaultCrypto::decrypt(sealedFixed(), vaultUser,
                                               *AuthenticatorVaultKeyMaterial::make(material.keyId(), countingBytes(7, 32), material.recoveryKey()));
         },
         Case::authenticationFailed},
        {"other user opens", open(sealedFixed(), QStringLiteral("u-2")), Case::authenticationFailed},
        {"other user recovers", recover(sealedFixed(), QStringLiteral("u-2")), Case::invalidRecoveryKey},
        {"ciphertext 27", open(edited([&](auto &e) { e.vaultCiphertext = ofLength(27); })), Case::invalidEnvelope},
        {"ciphertext 28", open(edited([&](auto &e) { e.vaultCiphertext = ofLength(28); })), Case::authenticationFailed},
        {"salt 15", recover(edited([&](auto &e) { e.recovery.salt = ofLength(15); })), Case::invalidEnvelope},
        {"wrapped 59", recover(edited([&](auto &e) { e.recovery.wrappedKey = ofLength(59); })), Case::invalidEnvelope},
        {"empty plaintext", open(emptyBox), Case::encodingFailed},
        {"version 0", open(edited([](auto &e) { e.cryptoVersion = 0; })), Case::invalidEnvelope},
        {"version 2", open(edited([](auto &e) { e.cryptoVersion = 2; })), Case::invalidEnvelope},
        {"cipher case", open(edited([](auto &e) { e.cipher = QStringLiteral("a256gcm"); })), Case::invalidEnvelope},
        {"kdf", recover(edited([](auto &e) { e.recovery.kdf = QStringLiteral("HKDF-SHA1"); })), Case::invalidEnvelope},
        {"content type", open(edited([](auto &e) { e.contentType = QStringLiteral("application/json; charset=utf-8"); })), Case::invalidEnvelope},
        {"recovery version", open(edited([](auto &e) { e.recovery.version = 2; })), Case::invalidEnvelope},
        {"key id not canonical", open(edited([&](auto &e) { e.keyId = keyIdB; })), Case::invalidEnvelope},
        {"padded salt", recover(edited([](auto &e) { e.recovery.salt += QLatin1Char('='); })), Case::invalidEnvelope},
        {"seal empty user", [=] { AuthenticatorVaultCrypto::encrypt(twoAccountVault(), QString(), material); }, Case::invalidKeyMaterial},
        {"seal salt 15",
         [=] {
             AuthenticatorVaultCrypto::seal(twoAccountVault(), vaultUser, material, countingBytes(0, 15), countingBytes(0, 12),
                                            countingBytes(0, 12));
         },
         Case::invalidKeyMaterial},
    };
    for (const Rejection &row : table) {
        EXPECT_EQ(failureOf(row.step), row.expected) << row.name;
    }
}

TEST(AuthenticatorVaultCrypto, RecoveryCodeForgivesWhiteSpaceOnly)
{
    const auto envelope = sealedFixed();
    const QString code = AuthenticatorVaultCrypto::recoveryCode(fixedVaultMaterial());
    const QString spaced = QStringLiteral("  ") + code.left(10) + QStringLiteral(" \t") + code.mid(10, 10) + QStringLiteral("\n")
        + code.mid(20, 10) + QChar(0x00A0) + code.mid(30) + QStringLiteral("\r\n");
    EXPECT_EQ(AuthenticatorVaultCrypto::recoverMaterial(envelope, spaced, vaultUser), fixedVaultMaterial());

    QString otherCase = code;
    const qsizetype letter = otherCase.indexOf(QRegularExpression(QStringLiteral("[A-Za-z]")));
    otherCase[letter] = otherCase[letter].isUpper() ? otherCase[letter].toLower() : otherCase[letter].toUpper();
    QString standard = code;
    standard.replace(QLatin1Char('-'), QLatin1Char('+')).replace(QLatin1Char('_'), QLatin1Char('/'));
    const QString plusSlash = code.left(41) + QStringLiteral("+/");
    for (const QString &wrong : {otherCase, code + QLatin1Char('='), plusSlash, code.left(42), code + QLatin1Char('A')}) {
        EXPECT_EQ(failureOf([&] { AuthenticatorVaultCrypto::recoverMaterial(envelope, wrong, vaultUser); }), Case::invalidRecoveryKey)
            << wrong.toStdString();
    }
    if (standard != code) {
        EXPECT_EQ(failureOf([&] { AuthenticatorVaultCrypto::recoverMaterial(envelope, standard, vaultUser); }), Case::invalidRecoveryKey);
    }
}

TEST(AuthenticatorVaultCrypto, StaleKeyOrOtherUsersEnvelopeDoesNotOpen)
{
    const auto earlier = AuthenticatorVaultCrypto::create(twoAccountVault(), vaultUser);
    const auto current = AuthenticatorVaultCrypto::create(twoAccountVault(), vaultUser);
    EXPECT_EQ(failureOf([&] { AuthenticatorVaultCrypto::decrypt(earlier.envelope, vaultUser, current.material); }), Case::invalidKeyMaterial);
    const auto forB = AuthenticatorVaultCrypto::encrypt(twoAccountVault(), QStringLiteral("u-2"), current.material);
    EXPECT_EQ(failureOf([&] { AuthenticatorVaultCrypto::decrypt(forB, vaultUser, current.material); }), Case::authenticationFailed);
}

TEST(AuthenticatorVaultCrypto, EnvelopeReadingRefusesExtraMembersByName)
{
    nlohmann::json json = sealedFixed().toJson();
    EXPECT_EQ(envelopeFromText(QByteArray::fromStdString(json.dump())), sealedFixed());
    const auto readError = [](const nlohmann::json &document) {
        try {
            envelopeFromText(QByteArray::fromStdString(document.dump()));
        } catch (const JsonReader::Error &error) {
            return error.description();
        }
        return QString();
    };
    nlohmann::json top = json;
    top["b"] = 1;
    top["a"] = nullptr;
    EXPECT_EQ(readError(top), QStringLiteral("Unexpected V3 response fields: [\"a\", \"b\"]"));
    nlohmann::json inner = json;
    inner["recovery"]["b"] = "x";
    inner["recovery"]["a"] = "y";
    EXPECT_EQ(readError(inner), QStringLiteral("Unexpected V3 response fields: [\"a\", \"b\"]"));
}

TEST(AuthenticatorVaultCrypto, KeyMaterialJsonIsPaddedAndReadsBothSlashSpellings)
{
    // 0xfb 0xff gives "+/" in standard Base64; the writer escapes the slash.
    const auto material = *AuthenticatorVaultKeyMaterial::make(QByteArray(16, '\xff'), QByteArray(32, '\xfb'), QByteArray(32, '\x3f'));
    const nlohmann::json json = material.toJson();
    EXPECT_EQ(json["keyId"].get<std::string>().size(), 24u);
    EXPECT_EQ(json["vaultKey"].get<std::string>().size(), 44u);
    EXPECT_EQ(json["recoveryKey"].get<std::string>().size(), 44u);
    const QByteArray written = platform::JsonWriter::compact(json);
    EXPECT_TRUE(written.contains("\\/"));
    EXPECT_EQ(AuthenticatorVaultKeyMaterial::fromJson(JsonReader(JsonReader::parse(written))), material);
    QByteArray plain = written;
    plain.replace("\\/", "/");
    EXPECT_EQ(AuthenticatorVaultKeyMaterial::fromJson(JsonReader(JsonReader::parse(plain))), material);
    EXPECT_EQ(AuthenticatorVaultCrypto::recoveryCode(AuthenticatorVaultKeyMaterial::fromJson(JsonReader(JsonReader::parse(written)))),
              AuthenticatorVaultCrypto::recoveryCode(material));
}

TEST(AuthenticatorVaultCrypto, StrictBase64URLAcceptsOnlyCanonicalText)
{
    for (const QString &bad : {QString(), QStringLiteral("QQ=="), QStringLiteral("Q Q"), QStringLiteral("QR"), QStringLiteral("QUJDR"),
                               QStringLiteral("a+b/")}) {
        EXPECT_EQ(failureOf([&] { AuthenticatorVaultCrypto::decodeBase64URL(bad); }), Case::invalidEnvelope) << bad.toStdString();
    }
    EXPECT_EQ(AuthenticatorVaultCrypto::decodeBase64URL(QStringLiteral("QQ")), QByteArray("A"));
    EXPECT_EQ(AuthenticatorVaultCrypto::decodeBase64URL(QStringLiteral("-_8")), QByteArray("\xfb\xff"));
}
