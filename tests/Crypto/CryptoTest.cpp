#include "Platform/Crypto/Crypto.h"

#include <gtest/gtest.h>

using tavrix::platform::Crypto;

namespace {
QByteArray hex(const char *text) { return QByteArray::fromHex(text); }
} // namespace

TEST(Crypto, DigestsOfKnownInputs)
{
    EXPECT_EQ(Crypto::digest(Crypto::Digest::md5, "abc").toHex(), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(Crypto::digest(Crypto::Digest::sha1, "abc").toHex(), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(Crypto::digest(Crypto::Digest::sha256, "").toHex(),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Crypto::digest(Crypto::Digest::sha512, "abc").left(8).toHex(), "ddaf35a193617aba");
}

TEST(Crypto, HmacMatchesRfc4226AndRfc4231)
{
    // RFC 4226 appendix D, count 0.
    const QByteArray counter(8, '\0');
    EXPECT_EQ(Crypto::hmac(Crypto::Digest::sha1, "12345678901234567890", counter).toHex(),
              "cc93cf18508d94934c64b65d8ba7667fb7cde4b0");
    // RFC 4231 test case 2.
    EXPECT_EQ(Crypto::hmac(Crypto::Digest::sha256, "Jefe", "what do ya want for nothing?").toHex(),
              "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
    EXPECT_EQ(Crypto::hmac(Crypto::Digest::sha256, QByteArray(), QByteArray()).size(), 32);
}

TEST(Crypto, HkdfMatchesRfc5869CaseOne)
{
    const auto okm = Crypto::hkdf(Crypto::Digest::sha256, hex("0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b"),
                                  hex("000102030405060708090a0b0c"), hex("f0f1f2f3f4f5f6f7f8f9"), 42);
    ASSERT_TRUE(okm.has_value());
    EXPECT_EQ(okm->toHex(), "3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865");
}

TEST(Crypto, AesGcmMatchesTheKnownVectorAndRejectsTampering)
{
    // GCM spec test case 3 (AES-128), combined as nonce + ciphertext + tag.
    const QByteArray key = hex("feffe9928665731c6d6a8f9467308308");
    const QByteArray nonce = hex("cafebabefacedbaddecaf888");
    const QByteArray plain = hex("d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a721c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de657ba637b391aafd255");
    const auto sealed = Crypto::aesGcmSeal(key, plain, {}, nonce);
    ASSERT_TRUE(sealed.has_value());
    EXPECT_EQ(sealed->right(16).toHex(), "4d5c2af327cd64a62cf35abd2ba6fab4");
    EXPECT_EQ(Crypto::aesGcmOpen(key, *sealed), std::optional<QByteArray>(plain));

    QByteArray tampered = *sealed;
    tampered[20] = static_cast<char>(tampered[20] ^ 1);
    EXPECT_FALSE(Crypto::aesGcmOpen(key, tampered).has_value());
    EXPECT_FALSE(Crypto::aesGcmOpen(key, sealed->left(27)).has_value());
    EXPECT_FALSE(Crypto::aesGcmOpen(hex("00"), *sealed).has_value());
}

TEST(Crypto, AesGcmBindsAssociatedDataAndUsesFreshNonces)
{
    const QByteArray key = Crypto::randomBytes(32);
    const auto first = Crypto::aesGcmSeal(key, "secret", "header");
    const auto second = Crypto::aesGcmSeal(key, "secret", "header");
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->left(12), second->left(12));
    EXPECT_EQ(Crypto::aesGcmOpen(key, *first, "header"), std::optional<QByteArray>("secret"));
    EXPECT_FALSE(Crypto::aesGcmOpen(key, *first, "other").has_value());
}

TEST(Crypto, AesCbcAndEcbMatchSp80038a)
{
    const QByteArray key = hex("2b7e151628aed2a6abf7158809cf4f3c");
    const QByteArray block = hex("6bc1bee22e409f96e93d7e117393172a");
    EXPECT_EQ(Crypto::aesEcbEncrypt(key, block, false)->toHex(), "3ad77bb40d7a3660a89ecaf32466ef97");
    EXPECT_EQ(Crypto::aesCbcEncrypt(key, hex("000102030405060708090a0b0c0d0e0f"), block, false)->toHex(),
              "7649abac8119b246cee98e9b12e9197d");
    // PKCS#7: a whole block of padding is added to block-aligned input, and round-trips.
    const auto padded = Crypto::aesCbcEncrypt(key, QByteArray(16, '\0'), block);
    ASSERT_TRUE(padded.has_value());
    EXPECT_EQ(padded->size(), 32);
    EXPECT_EQ(Crypto::aesCbcDecrypt(key, QByteArray(16, '\0'), *padded), std::optional<QByteArray>(block));
    EXPECT_FALSE(Crypto::aesEcbEncrypt(key, "not a block", false).has_value());
    EXPECT_FALSE(Crypto::aesCbcEncrypt(key, "short iv", block).has_value());
    EXPECT_FALSE(Crypto::aesEcbDecrypt(key, hex("00112233445566778899aabbccddeeff")).has_value());
}
