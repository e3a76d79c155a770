#include "DAVev/DevTools/Engine/DevCrypto.h"

#include "DAVev/DevTools/Engine/DevCodec.h"
#include "Platform/Crypto/Crypto.h"
#include "Platform/Files/Utf8.h"

#include <variant>

namespace tavrix {

namespace {

using platform::Crypto;

const QString badInput = QStringLiteral("devtools.crypto.err.badinput");
const QString notUtf8 = QStringLiteral("devtools.crypto.err.notutf8");

constexpr int blockLength = 16;
constexpr int cbcIvLength = 16;

Crypto::Digest digestOf(DevCrypto::Hash hash)
{
    switch (hash) {
    case DevCrypto::Hash::md5: return Crypto::Digest::md5;
    case DevCrypto::Hash::sha1: return Crypto::Digest::sha1;
    case DevCrypto::Hash::sha384: return Crypto::Digest::sha384;
    case DevCrypto::Hash::sha512: return Crypto::Digest::sha512;
    case DevCrypto::Hash::sha256:
    case DevCrypto::Hash::crc32: break;
    }
    return Crypto::Digest::sha256;
}

// Decoded bytes shown as text: they must be UTF-8.
DevResult bytesAsText(const std::optional<QByteArray> &bytes)
{
    if (!bytes)
        return DevResult::failure(badInput);
    if (auto text = platform::Utf8::strictText(*bytes))
        return DevResult::success(std::move(*text));
    return DevResult::failure(notUtf8);
}

std::optional<QByteArray> parseBytes(const QString &text, DevCrypto::DataFormat format)
{
    switch (format) {
    case DevCrypto::DataFormat::hex: return DevCodec::hexDecode(text);
    case DevCrypto::DataFormat::base64: return DevCodec::base64Decode(text);
    case DevCrypto::DataFormat::utf8: break;
    }
    return text.toUtf8();
}

QString formatBytes(const QByteArray &bytes, DevCrypto::DataFormat format)
{
    switch (format) {
    case DevCrypto::DataFormat::hex: return DevCodec::hexEncode(bytes);
    case DevCrypto::DataFormat::utf8:
        if (auto text = platform::Utf8::strictText(bytes))
            return *text;
        break;
    case DevCrypto::DataFormat::base64: break;
    }
    return DevCodec::base64Encode(bytes);
}

QString randomString(int byteCount, DevCrypto::DataFormat format)
{
    const QByteArray bytes = Crypto::randomBytes(byteCount);
    if (format != DevCrypto::DataFormat::utf8)
        return formatBytes(bytes, format);
    // 63 characters without the look-alikes I, O, l, 0 and 1.
    static const QLatin1StringView alphabet("ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789#%+=-_");
    QString out;
    out.reserve(byteCount);
    for (const char byte : bytes)
        out.append(alphabet[static_cast<quint8>(byte) % alphabet.size()]);
    return out;
}

int ivLength(DevCrypto::AESMode mode)
{
    return mode == DevCrypto::AESMode::gcm ? Crypto::gcmNonceLength : cbcIvLength;
}

// The key bytes, or the error that stops the operation.
std::variant<QByteArray, DevResult> readKey(const DevCrypto::AESParams &params)
{
    const auto key = parseBytes(params.keyText, params.keyFormat);
    if (!key)
        return DevResult::failure(QStringLiteral("devtools.crypto.err.key"));
    if (key->size() != 16 && key->size() != 24 && key->size() != 32)
        return DevResult::failure(QStringLiteral("devtools.crypto.err.keylen"));
    return *key;
}

// The IV (or nonce) bytes for CBC and GCM, none for ECB, or the error that stops the operation.
std::variant<QByteArray, DevResult> readIv(const DevCrypto::AESParams &params)
{
    if (params.mode == DevCrypto::AESMode::ecb)
        return QByteArray();
    const auto iv = parseBytes(params.ivText, params.ivFormat);
    if (!iv)
        return DevResult::failure(QStringLiteral("devtools.crypto.err.iv"));
    const int expected = ivLength(params.mode);
    if (iv->size() != expected)
        return DevResult::failure(QStringLiteral("devtools.crypto.err.ivlen"), expected);
    return *iv;
}

std::optional<QByteArray> gcmEncrypt(const QByteArray &key, const QByteArray &nonce, const QByteArray &plaintext)
{
    const auto sealed = Crypto::aesGcmSeal(key, plaintext, {}, nonce);
    if (!sealed)
        return std::nullopt;
    return sealed->mid(Crypto::gcmNonceLength);
}

std::optional<QByteArray> gcmDecrypt(const QByteArray &key, const QByteArray &nonce, const QByteArray &cipher)
{
    if (cipher.size() < Crypto::gcmTagLength)
        return std::nullopt;
    return Crypto::aesGcmOpen(key, nonce + cipher);
}

std::optional<QByteArray> runCipher(bool encrypt, const DevCrypto::AESParams &params, const QByteArray &key,
                                    const QByteArray &iv, const QByteArray &input)
{
    const bool padding = params.padding == DevCrypto::Padding::pkcs7;
    switch (params.mode) {
    case DevCrypto::AESMode::cbc:
        return encrypt ? Crypto::aesCbcEncrypt(key, iv, input, padding) : Crypto::aesCbcDecrypt(key, iv, input, padding);
    case DevCrypto::AESMode::gcm: return encrypt ? gcmEncrypt(key, iv, input) : gcmDecrypt(key, iv, input);
    case DevCrypto::AESMode::ecb: break;
    }
    return encrypt ? Crypto::aesEcbEncrypt(key, input, padding) : Crypto::aesEcbDecrypt(key, input, padding);
}

} // namespace

QString DevCrypto::hashText(const QString &input, Hash hash, bool uppercase)
{
    const QByteArray bytes = input.toUtf8();
    QString out = hash == Hash::crc32 ? QStringLiteral("%1").arg(DevCodec::crc32(bytes), 8, 16, QLatin1Char('0'))
                                      : DevCodec::hexEncode(Crypto::digest(digestOf(hash), bytes));
    return uppercase ? out.toUpper() : out;
}

QString DevCrypto::encode(const QString &input, Encoding encoding, bool urlSafe)
{
    switch (encoding) {
    case Encoding::base64: {
        QString out = DevCodec::base64Encode(input.toUtf8());
        if (urlSafe)
            out.replace(u'+', u'-').replace(u'/', u'_').remove(u'=');
        return out;
    }
    case Encoding::url: return DevCodec::percentEncode(input);
    case Encoding::hex: return DevCodec::hexEncode(input.toUtf8());
    case Encoding::unicode: return DevCodec::unicodeEscape(input);
    case Encoding::html: return DevCodec::htmlEscape(input);
    case Encoding::base32: return DevCodec::base32Encode(input.toUtf8());
    }
    return input;
}

DevResult DevCrypto::decode(const QString &input, Encoding encoding, bool urlSafe)
{
    switch (encoding) {
    case Encoding::base64: {
        QString text = input.trimmed();
        if (urlSafe)
            text.replace(u'-', u'+').replace(u'_', u'/');
        return bytesAsText(DevCodec::base64Decode(text));
    }
    case Encoding::url: {
        if (auto text = DevCodec::percentDecode(input))
            return DevResult::success(std::move(*text));
        return DevResult::failure(badInput);
    }
    case Encoding::hex: return bytesAsText(DevCodec::hexDecode(input));
    case Encoding::unicode: return DevResult::success(DevCodec::unicodeUnescape(input));
    case Encoding::html: return DevResult::success(DevCodec::htmlUnescape(input));
    case Encoding::base32: return bytesAsText(DevCodec::base32Decode(input));
    }
    return DevResult::failure(badInput);
}

DevResult DevCrypto::aesEncrypt(const QString &plaintext, const AESParams &params)
{
    const auto key = readKey(params);
    if (const auto *error = std::get_if<DevResult>(&key))
        return *error;
    const QByteArray input = plaintext.toUtf8();
    const auto iv = readIv(params);
    if (const auto *error = std::get_if<DevResult>(&iv))
        return *error;
    if (params.mode != AESMode::gcm && params.padding == Padding::none && input.size() % blockLength != 0)
        return DevResult::failure(QStringLiteral("devtools.crypto.err.blocklen"));
    const auto cipher = runCipher(true, params, std::get<QByteArray>(key), std::get<QByteArray>(iv), input);
    if (!cipher)
        return DevResult::failure(QStringLiteral("devtools.crypto.err.encrypt"));
    return DevResult::success(formatBytes(*cipher, params.cipherFormat));
}

DevResult DevCrypto::aesDecrypt(const QString &ciphertext, const AESParams &params)
{
    const auto key = readKey(params);
    if (const auto *error = std::get_if<DevResult>(&key))
        return *error;
    const auto input = parseBytes(ciphertext, params.cipherFormat);
    if (!input || input->isEmpty())
        return DevResult::failure(badInput);
    const auto iv = readIv(params);
    if (const auto *error = std::get_if<DevResult>(&iv))
        return *error;
    const auto plain = runCipher(false, params, std::get<QByteArray>(key), std::get<QByteArray>(iv), *input);
    if (!plain)
        return DevResult::failure(QStringLiteral("devtools.crypto.err.decrypt"));
    if (auto text = platform::Utf8::strictText(*plain))
        return DevResult::success(std::move(*text));
    return DevResult::failure(notUtf8);
}

QString DevCrypto::randomKey(DataFormat format)
{
    return randomString(32, format);
}

QString DevCrypto::randomIV(AESMode mode, DataFormat format)
{
    return randomString(ivLength(mode), format);
}

} // namespace tavrix
