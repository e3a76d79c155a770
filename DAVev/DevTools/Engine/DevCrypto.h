#pragma once

#include "DAVev/Core/RawEnum.h"
#include "DAVev/DevTools/Engine/DevResult.h"

#include <QString>

namespace tavrix {

// The crypto tab's engines: digests and CRC-32, six reversible text encodings, AES in three
// modes and random keys. Stateless and synchronous; failures come back as a `DevResult`
// error, never thrown and never logged.
class DevCrypto {
public:
    enum class Category { hash, encode, aes };
    enum class Hash { md5, sha1, sha256, sha384, sha512, crc32 };
    enum class Encoding { base64, url, hex, unicode, html, base32 };
    enum class AESMode { cbc, gcm, ecb };
    enum class DataFormat { utf8, hex, base64 };
    enum class Padding { pkcs7, none };

    struct AESParams {
        AESMode mode;
        QString keyText;
        DataFormat keyFormat;
        QString ivText; // the nonce in GCM; not read in ECB
        DataFormat ivFormat;
        Padding padding; // not read in GCM
        DataFormat cipherFormat;
    };

    // The digest or checksum of the text's UTF-8 bytes in hex.
    static QString hashText(const QString &input, Hash hash, bool uppercase);
    // `urlSafe` matters to Base64 only.
    static QString encode(const QString &input, Encoding encoding, bool urlSafe);
    static DevResult decode(const QString &input, Encoding encoding, bool urlSafe);

    static DevResult aesEncrypt(const QString &plaintext, const AESParams &params);
    static DevResult aesDecrypt(const QString &ciphertext, const AESParams &params);

    // 32 fresh random bytes in `format`; "UTF-8" gives one unambiguous ASCII character per byte.
    static QString randomKey(DataFormat format);
    // 12 fresh random bytes for GCM, 16 for CBC and ECB.
    static QString randomIV(AESMode mode, DataFormat format);
};

template <>
struct RawValues<DevCrypto::Category> {
    static constexpr std::array<std::pair<DevCrypto::Category, const char *>, 3> cases{{
        {DevCrypto::Category::hash, "hash"}, {DevCrypto::Category::encode, "encode"}, {DevCrypto::Category::aes, "aes"},
    }};
};

template <>
struct RawValues<DevCrypto::Hash> {
    static constexpr std::array<std::pair<DevCrypto::Hash, const char *>, 6> cases{{
        {DevCrypto::Hash::md5, "MD5"}, {DevCrypto::Hash::sha1, "SHA-1"}, {DevCrypto::Hash::sha256, "SHA-256"},
        {DevCrypto::Hash::sha384, "SHA-384"}, {DevCrypto::Hash::sha512, "SHA-512"}, {DevCrypto::Hash::crc32, "CRC32"},
    }};
};

template <>
struct RawValues<DevCrypto::Encoding> {
    static constexpr std::array<std::pair<DevCrypto::Encoding, const char *>, 6> cases{{
        {DevCrypto::Encoding::base64, "Base64"}, {DevCrypto::Encoding::url, "URL"}, {DevCrypto::Encoding::hex, "Hex"},
        {DevCrypto::Encoding::unicode, "Unicode \\u"}, {DevCrypto::Encoding::html, "HTML Entity"},
        {DevCrypto::Encoding::base32, "Base32"},
    }};
};

template <>
struct RawValues<DevCrypto::AESMode> {
    static constexpr std::array<std::pair<DevCrypto::AESMode, const char *>, 3> cases{{
        {DevCrypto::AESMode::cbc, "CBC"}, {DevCrypto::AESMode::gcm, "GCM"}, {DevCrypto::AESMode::ecb, "ECB"},
    }};
};

template <>
struct RawValues<DevCrypto::DataFormat> {
    static constexpr std::array<std::pair<DevCrypto::DataFormat, const char *>, 3> cases{{
        {DevCrypto::DataFormat::utf8, "UTF-8"}, {DevCrypto::DataFormat::hex, "Hex"}, {DevCrypto::DataFormat::base64, "Base64"},
    }};
};

template <>
struct RawValues<DevCrypto::Padding> {
    static constexpr std::array<std::pair<DevCrypto::Padding, const char *>, 2> cases{{
        {DevCrypto::Padding::pkcs7, "PKCS7"}, {DevCrypto::Padding::none, "None"},
    }};
};

} // namespace tavrix
