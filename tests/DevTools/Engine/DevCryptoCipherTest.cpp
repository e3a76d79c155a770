#include "DAVev/DevTools/Engine/DevCrypto.h"
#include "tests/DevTools/QtPrinting.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

using tavrix::DevCrypto;
using tavrix::DevMessage;
using Format = DevCrypto::DataFormat;
using Mode = DevCrypto::AESMode;
using Padding = DevCrypto::Padding;

namespace {

DevCrypto::AESParams hexParams(Mode mode, const QString &key, const QString &iv = {}, Padding padding = Padding::pkcs7)
{
    return {mode, key, Format::hex, iv, Format::hex, padding, Format::hex};
}

QString xorHex(const char *a, const char *b, const QByteArray &c)
{
    QByteArray out = QByteArray::fromHex(a);
    const QByteArray second = QByteArray::fromHex(b);
    for (qsizetype i = 0; i < out.size(); ++i)
        out[i] = static_cast<char>(out[i] ^ second[i] ^ c[i]);
    return QString::fromLatin1(out.toHex());
}

void expectError(const tavrix::DevResult &result, const char *key, std::optional<int> number = std::nullopt)
{
    EXPECT_FALSE(result.text.has_value()) << result.text->toStdString();
    EXPECT_EQ(result.error, (DevMessage{QString::fromLatin1(key), number}));
}

const QString zeroKey128 = QString(32, u'0');
const QString zeroNonce = QString(24, u'0');

} // namespace

// SP 800-38A F.1/F.2, first block of each key size. Its plaintext is not UTF-8 text, so the
// text "0123456789abcdef" is encrypted under the IV that turns it into the same cipher input:
// IV' = P1 xor IV xor text, and CBC of the text under IV' must be the standard's C1.
TEST(DevCryptoCipher, CbcMatchesSp80038aThroughTheEngineFormats)
{
    struct Vector {
        const char *key;
        const char *cbcC1;
        const char *ecbC1;
    };
    const Vector vectors[] = {
        {"2b7e151628aed2a6abf7158809cf4f3c", "7649abac8119b246cee98e9b12e9197d", "3ad77bb40d7a3660a89ecaf32466ef97"},
        {"8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b", "4f021db243bc633d7178183a9fa071e8",
         "bd334f1d6e45f25ff712a214571fa5cc"},
        {"603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4", "f58c4c04d6e5f1ba779eabfb5f7bfbd6",
         "f3eed1bdb5d2a03c064b5a7e3db181f8"},
    };
    const char *p1 = "6bc1bee22e409f96e93d7e117393172a";
    const char *iv = "000102030405060708090a0b0c0d0e0f";
    const QByteArray text("0123456789abcdef");
    for (const Vector &v : vectors) {
        const QString key = QString::fromLatin1(v.key);
        const auto params = hexParams(Mode::cbc, key.toUpper(), xorHex(p1, iv, text), Padding::none);
        EXPECT_EQ(DevCrypto::aesEncrypt(QString::fromLatin1(text), params).text, QString::fromLatin1(v.cbcC1));
        EXPECT_EQ(DevCrypto::aesDecrypt(QString::fromLatin1(v.cbcC1).toUpper(), params).text, QString::fromLatin1(text));
        // The ECB vector's block decrypts to P1; CBC with IV' = P1 xor text shows it as the text.
        const auto ecbCheck = hexParams(Mode::cbc, key, xorHex(p1, "00000000000000000000000000000000", text), Padding::none);
        EXPECT_EQ(DevCrypto::aesDecrypt(QString::fromLatin1(v.ecbC1), ecbCheck).text, QString::fromLatin1(text));
        // Through ECB itself the same block decrypts to bytes that are not text.
        expectError(DevCrypto::aesDecrypt(QString::fromLatin1(v.ecbC1), hexParams(Mode::ecb, key, {}, Padding::none)),
                    "devtools.crypto.err.notutf8");
    }
}

// The all-zero block under all-zero keys (the hash subkeys of the published GCM test cases).
TEST(DevCryptoCipher, EcbOfTheZeroBlock)
{
    const QString zeros(16, QChar(0));
    const std::pair<int, const char *> vectors[] = {
        {32, "66e94bd4ef8a2c3b884cfa59ca342b2e"},
        {48, "aae06992acbf52a3e8f4a96ec9300bd7"},
        {64, "dc95c078a2408989ad48a21492842087"},
    };
    for (const auto &[digits, cipher] : vectors) {
        const auto params = hexParams(Mode::ecb, QString(digits, u'0'), QStringLiteral("not read"), Padding::none);
        EXPECT_EQ(DevCrypto::aesEncrypt(zeros, params).text, QString::fromLatin1(cipher));
        EXPECT_EQ(DevCrypto::aesDecrypt(QString::fromLatin1(cipher), params).text, zeros);
    }
}

// McGrew and Viega's GCM test cases 1, 2, 7, 8, 13 and 14: ciphertext followed by the tag.
TEST(DevCryptoCipher, GcmMatchesTheStandardVectors)
{
    struct Vector {
        int keyDigits;
        int plainBytes;
        const char *sealed;
    };
    const Vector vectors[] = {
        {32, 0, "58e2fccefa7e3061367f1d57a4e7455a"},
        {32, 16, "0388dace60b6a392f328c2b971b2fe78ab6e47d42cec13bdf53a67b21257bddf"},
        {48, 0, "cd33b28ac773f74ba00ed1f312572435"},
        {48, 16, "98e7247c07f0fe411c267e4384b0f6002ff58d80033927ab8ef4d4587514f0fb"},
        {64, 0, "530f8afbc74536b9a963b4f1c4cb738b"},
        {64, 16, "cea7403d4d606b6e074ec5d3baf39d18d0d1c8a799996bf0265b98b5d48ab919"},
    };
    for (const Vector &v : vectors) {
        const auto params = hexParams(Mode::gcm, QString(v.keyDigits, u'0'), zeroNonce);
        const QString plain(v.plainBytes, QChar(0));
        EXPECT_EQ(DevCrypto::aesEncrypt(plain, params).text, QString::fromLatin1(v.sealed));
        EXPECT_EQ(DevCrypto::aesDecrypt(QString::fromLatin1(v.sealed), params).text, plain);
    }
}

TEST(DevCryptoCipher, GcmRejectsTamperingAndShortInput)
{
    const auto params = hexParams(Mode::gcm, zeroKey128, zeroNonce);
    const QString sealed = QStringLiteral("0388dace60b6a392f328c2b971b2fe78ab6e47d42cec13bdf53a67b21257bddf");
    for (const int position : {0, 31, 32, 63}) {
        QString tampered = sealed;
        tampered[position] = tampered[position] == u'0' ? u'1' : u'0';
        expectError(DevCrypto::aesDecrypt(tampered, params), "devtools.crypto.err.decrypt");
    }
    expectError(DevCrypto::aesDecrypt(sealed.left(30), params), "devtools.crypto.err.decrypt");
    auto otherKey = params;
    otherKey.keyText = QString(31, u'0') + u'1';
    expectError(DevCrypto::aesDecrypt(sealed, otherKey), "devtools.crypto.err.decrypt");
    auto otherNonce = params;
    otherNonce.ivText = QString(23, u'0') + u'1';
    expectError(DevCrypto::aesDecrypt(sealed, otherNonce), "devtools.crypto.err.decrypt");
    // The padding choice plays no part in GCM.
    auto unpadded = params;
    unpadded.padding = Padding::none;
    EXPECT_EQ(DevCrypto::aesEncrypt(QStringLiteral("odd length"), unpadded).text,
              DevCrypto::aesEncrypt(QStringLiteral("odd length"), params).text);
}

TEST(DevCryptoCipher, PaddingAndBlockLengths)
{
    const QString key = QString(32, u'1');
    const QString iv = QString(32, u'2');
    for (const Mode mode : {Mode::cbc, Mode::ecb}) {
        const auto padded = hexParams(mode, key, iv, Padding::pkcs7);
        const auto bare = hexParams(mode, key, iv, Padding::none);
        EXPECT_EQ(DevCrypto::aesEncrypt(QString(16, u'x'), padded).text->size(), 64);
        EXPECT_EQ(DevCrypto::aesEncrypt(QString(), padded).text->size(), 32);
        EXPECT_EQ(DevCrypto::aesEncrypt(QString(16, u'x'), bare).text->size(), 32);
        EXPECT_EQ(DevCrypto::aesEncrypt(QString(), bare).text, QString());
        expectError(DevCrypto::aesEncrypt(QString(15, u'x'), bare), "devtools.crypto.err.blocklen");
        expectError(DevCrypto::aesEncrypt(QStringLiteral("ééééééé"), bare), "devtools.crypto.err.blocklen"); // 14 bytes
        // Whole blocks are required when decrypting, and padding must check out.
        expectError(DevCrypto::aesDecrypt(QString(30, u'a'), padded), "devtools.crypto.err.decrypt");
        const QString sixteen = *DevCrypto::aesEncrypt(QString(16, u'x'), bare).text;
        expectError(DevCrypto::aesDecrypt(sixteen, padded), "devtools.crypto.err.decrypt");
        EXPECT_EQ(DevCrypto::aesDecrypt(sixteen, bare).text, QString(16, u'x'));
    }
}

TEST(DevCryptoCipher, KeyReadingAndLengths)
{
    const auto withKey = [](const QString &keyText, Format format) {
        return DevCrypto::AESParams{Mode::ecb, keyText, format, {}, Format::utf8, Padding::pkcs7, Format::base64};
    };
    for (const int length : {16, 24, 32})
        EXPECT_TRUE(DevCrypto::aesEncrypt(QStringLiteral("x"), withKey(QString(length, u'k'), Format::utf8)).text);
    for (const int length : {0, 15, 17, 31, 33})
        expectError(DevCrypto::aesEncrypt(QStringLiteral("x"), withKey(QString(length, u'k'), Format::utf8)),
                    "devtools.crypto.err.keylen");
    // Fifteen letters and one two-byte letter are 17 bytes.
    expectError(DevCrypto::aesEncrypt(QStringLiteral("x"), withKey(QString(15, u'k') + u'é', Format::utf8)),
                "devtools.crypto.err.keylen");
    expectError(DevCrypto::aesEncrypt(QStringLiteral("x"), withKey(QString(31, u'a'), Format::hex)), "devtools.crypto.err.key");
    expectError(DevCrypto::aesEncrypt(QStringLiteral("x"), withKey(QStringLiteral("0x") + QString(30, u'a'), Format::hex)),
                "devtools.crypto.err.key");
    expectError(DevCrypto::aesEncrypt(QStringLiteral("x"), withKey(QString(), Format::hex)), "devtools.crypto.err.keylen");
    const QString spaced = QStringLiteral("00112233 44556677\n8899aabb ccddeeff");
    EXPECT_TRUE(DevCrypto::aesEncrypt(QStringLiteral("x"), withKey(spaced, Format::hex)).text);
    // Base64 without its "=" and with white space around it; "-" and "_" are foreign here.
    const QString base64Key = QStringLiteral("  AAECAwQFBgcICQoLDA0ODw \n");
    const auto reference = DevCrypto::aesEncrypt(QStringLiteral("x"), withKey(QStringLiteral("000102030405060708090a0b0c0d0e0f"), Format::hex));
    EXPECT_EQ(DevCrypto::aesEncrypt(QStringLiteral("x"), withKey(base64Key, Format::base64)).text, reference.text);
    EXPECT_EQ(DevCrypto::aesEncrypt(QStringLiteral("x"), withKey(QStringLiteral("AAECAw-QFBgcICQoLDA0ODw=="), Format::base64)).text,
              reference.text);
    expectError(DevCrypto::aesEncrypt(QStringLiteral("x"), withKey(QStringLiteral("A"), Format::base64)), "devtools.crypto.err.key");
}

TEST(DevCryptoCipher, ChecksRunInOrder)
{
    const QString key = QString(32, u'0');
    struct Case {
        bool decrypt;
        DevCrypto::AESParams params;
        QString input;
        const char *key;
        std::optional<int> number;
    };
    const Case cases[] = {
        // Key errors before IV errors, IV errors before the block length.
        {false, hexParams(Mode::cbc, QStringLiteral("zz"), QStringLiteral("zz"), Padding::none), "abc", "devtools.crypto.err.key", {}},
        {false, hexParams(Mode::cbc, QStringLiteral("00"), QStringLiteral("zz"), Padding::none), "abc", "devtools.crypto.err.keylen", {}},
        {false, hexParams(Mode::cbc, key, QStringLiteral("zz"), Padding::none), "abc", "devtools.crypto.err.iv", {}},
        {false, hexParams(Mode::cbc, key, QString(24, u'0'), Padding::none), "abc", "devtools.crypto.err.ivlen", 16},
        {false, hexParams(Mode::gcm, key, QString(32, u'0')), "abc", "devtools.crypto.err.ivlen", 12},
        {false, hexParams(Mode::cbc, key, QString(32, u'0'), Padding::none), "abc", "devtools.crypto.err.blocklen", {}},
        // ECB never reads the IV.
        {false, hexParams(Mode::ecb, key, QStringLiteral("zz"), Padding::none), "abc", "devtools.crypto.err.blocklen", {}},
        // Decrypting: unreadable or empty input comes before any IV error.
        {true, hexParams(Mode::cbc, key, QStringLiteral("zz")), "xyz", "devtools.crypto.err.badinput", {}},
        {true, hexParams(Mode::gcm, key, QStringLiteral("zz")), "", "devtools.crypto.err.badinput", {}},
        {true, hexParams(Mode::cbc, QStringLiteral("0"), QStringLiteral("zz")), "xyz", "devtools.crypto.err.key", {}},
        {true, hexParams(Mode::cbc, key, QStringLiteral("zz")), "00", "devtools.crypto.err.iv", {}},
        {true, hexParams(Mode::gcm, key, QString(32, u'0')), "00", "devtools.crypto.err.ivlen", 12},
        {true, hexParams(Mode::cbc, key, QString(32, u'0')), "00", "devtools.crypto.err.decrypt", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.input.toStdString());
        expectError(c.decrypt ? DevCrypto::aesDecrypt(c.input, c.params) : DevCrypto::aesEncrypt(c.input, c.params), c.key, c.number);
    }
}

TEST(DevCryptoCipher, CipherTextFormats)
{
    DevCrypto::AESParams params{Mode::cbc, QStringLiteral("0123456789abcdef"), Format::utf8, QStringLiteral("fedcba9876543210"),
                                Format::utf8, Padding::pkcs7, Format::hex};
    const QString plain = QString::fromUtf8("Grüße \xF0\x9F\x98\x80");
    const QString hex = *DevCrypto::aesEncrypt(plain, params).text;
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(hex).hasMatch()) << hex.toStdString();

    params.cipherFormat = Format::base64;
    const QString base64 = *DevCrypto::aesEncrypt(plain, params).text;
    EXPECT_EQ(QByteArray::fromBase64(base64.toLatin1()).toHex(), hex.toLatin1());
    EXPECT_EQ(DevCrypto::aesDecrypt(base64, params).text, plain);

    // Ciphertext that is not UTF-8 is shown as Base64; UTF-8 input is taken byte for byte.
    params.cipherFormat = Format::utf8;
    EXPECT_EQ(DevCrypto::aesEncrypt(plain, params).text, base64);
    expectError(DevCrypto::aesDecrypt(base64, params), "devtools.crypto.err.decrypt");
}

TEST(DevCryptoCipher, RandomKeysAndIvsHaveTheirLengthsAndReadBack)
{
    const QRegularExpression utf8Alphabet(QStringLiteral("^[A-HJ-NP-Za-km-z2-9#%+=_-]+$"));
    struct Case {
        Format format;
        int keyLength;
        int cbcLength;
        int gcmLength;
    };
    const Case cases[] = {{Format::hex, 64, 32, 24}, {Format::base64, 44, 24, 16}, {Format::utf8, 32, 16, 12}};
    for (const Case &c : cases) {
        const QString key = DevCrypto::randomKey(c.format);
        const QString cbcIv = DevCrypto::randomIV(Mode::cbc, c.format);
        const QString gcmIv = DevCrypto::randomIV(Mode::gcm, c.format);
        EXPECT_EQ(key.size(), c.keyLength);
        EXPECT_EQ(cbcIv.size(), c.cbcLength);
        EXPECT_EQ(gcmIv.size(), c.gcmLength);
        EXPECT_EQ(DevCrypto::randomIV(Mode::ecb, c.format).size(), c.cbcLength);
        EXPECT_NE(key, DevCrypto::randomKey(c.format));
        if (c.format == Format::utf8) {
            EXPECT_TRUE(utf8Alphabet.match(key).hasMatch()) << key.toStdString();
            EXPECT_EQ(key.toUtf8().size(), 32);
        }
        if (c.format == Format::base64) {
            EXPECT_TRUE(key.endsWith(u'=') && !key.endsWith(QStringLiteral("==")));
            EXPECT_TRUE(cbcIv.endsWith(QStringLiteral("==")));
            EXPECT_FALSE(gcmIv.contains(u'='));
        }
        for (const auto &[mode, iv] : {std::pair{Mode::cbc, cbcIv}, std::pair{Mode::gcm, gcmIv}}) {
            const DevCrypto::AESParams params{mode, key, c.format, iv, c.format, Padding::pkcs7, Format::base64};
            const auto sealed = DevCrypto::aesEncrypt(QStringLiteral("round trip"), params);
            ASSERT_TRUE(sealed.text) << sealed.error->key.toStdString();
            EXPECT_EQ(DevCrypto::aesDecrypt(*sealed.text, params).text, QStringLiteral("round trip"));
        }
    }
}
