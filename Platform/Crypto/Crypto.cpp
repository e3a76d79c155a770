#include "Platform/Crypto/Crypto.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/rand.h>

#include <memory>
#include <stdexcept>

namespace tavrix::platform {

namespace {

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

const char *digestName(Crypto::Digest algorithm)
{
    switch (algorithm) {
    case Crypto::Digest::md5: return "MD5";
    case Crypto::Digest::sha1: return "SHA1";
    case Crypto::Digest::sha224: return "SHA224";
    case Crypto::Digest::sha256: return "SHA256";
    case Crypto::Digest::sha384: return "SHA384";
    case Crypto::Digest::sha512: return "SHA512";
    }
    return "SHA256";
}

const unsigned char *bytes(const QByteArray &data)
{
    return reinterpret_cast<const unsigned char *>(data.constData());
}

unsigned char *bytes(QByteArray &data)
{
    return reinterpret_cast<unsigned char *>(data.data());
}

enum class Mode { cbc, ecb, gcm };

const EVP_CIPHER *aesCipher(Mode mode, qsizetype keyLength)
{
    switch (keyLength) {
    case 16: return mode == Mode::cbc ? EVP_aes_128_cbc() : mode == Mode::ecb ? EVP_aes_128_ecb() : EVP_aes_128_gcm();
    case 24: return mode == Mode::cbc ? EVP_aes_192_cbc() : mode == Mode::ecb ? EVP_aes_192_ecb() : EVP_aes_192_gcm();
    case 32: return mode == Mode::cbc ? EVP_aes_256_cbc() : mode == Mode::ecb ? EVP_aes_256_ecb() : EVP_aes_256_gcm();
    default: return nullptr;
    }
}

std::optional<QByteArray> blockCipher(Mode mode, bool encrypt, const QByteArray &key, const QByteArray &iv,
                                      const QByteArray &data, bool padding)
{
    const EVP_CIPHER *cipher = aesCipher(mode, key.size());
    if (!cipher || (mode == Mode::cbc && iv.size() != 16))
        return std::nullopt;
    CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!context || EVP_CipherInit_ex(context.get(), cipher, nullptr, bytes(key), mode == Mode::cbc ? bytes(iv) : nullptr, encrypt ? 1 : 0) != 1)
        return std::nullopt;
    EVP_CIPHER_CTX_set_padding(context.get(), padding ? 1 : 0);
    QByteArray out(data.size() + 32, Qt::Uninitialized);
    int written = 0;
    int finalWritten = 0;
    if (EVP_CipherUpdate(context.get(), bytes(out), &written, bytes(data), static_cast<int>(data.size())) != 1
        || EVP_CipherFinal_ex(context.get(), bytes(out) + written, &finalWritten) != 1)
        return std::nullopt;
    out.resize(written + finalWritten);
    return out;
}

} // namespace

QByteArray Crypto::digest(Digest algorithm, const QByteArray &data)
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(data.constData(), static_cast<size_t>(data.size()), out, &length,
                   EVP_get_digestbyname(digestName(algorithm)), nullptr) != 1)
        throw std::runtime_error("digest failed");
    return QByteArray(reinterpret_cast<const char *>(out), static_cast<qsizetype>(length));
}

QByteArray Crypto::hmac(Digest algorithm, const QByteArray &key, const QByteArray &data)
{
    unsigned char out[EVP_MAX_MD_SIZE];
    size_t length = 0;
    // An empty key is legal for HMAC; OpenSSL wants a non-null pointer for it.
    static const unsigned char emptyKey = 0;
    if (!EVP_Q_mac(nullptr, "HMAC", nullptr, digestName(algorithm), nullptr, key.isEmpty() ? &emptyKey : bytes(key),
                   static_cast<size_t>(key.size()), bytes(data), static_cast<size_t>(data.size()), out, sizeof out, &length))
        throw std::runtime_error("HMAC failed");
    return QByteArray(reinterpret_cast<const char *>(out), static_cast<qsizetype>(length));
}

std::optional<QByteArray> Crypto::hkdf(Digest algorithm, const QByteArray &inputKey, const QByteArray &salt,
                                       const QByteArray &info, int outputLength)
{
    if (outputLength <= 0)
        return std::nullopt;
    std::unique_ptr<EVP_KDF, decltype(&EVP_KDF_free)> kdf(EVP_KDF_fetch(nullptr, "HKDF", nullptr), &EVP_KDF_free);
    std::unique_ptr<EVP_KDF_CTX, decltype(&EVP_KDF_CTX_free)> context(EVP_KDF_CTX_new(kdf.get()), &EVP_KDF_CTX_free);
    if (!context)
        return std::nullopt;
    QByteArray keyCopy = inputKey, saltCopy = salt, infoCopy = info;
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, const_cast<char *>(digestName(algorithm)), 0),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, keyCopy.data(), static_cast<size_t>(keyCopy.size())),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, saltCopy.data(), static_cast<size_t>(saltCopy.size())),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, infoCopy.data(), static_cast<size_t>(infoCopy.size())),
        OSSL_PARAM_construct_end(),
    };
    QByteArray out(outputLength, Qt::Uninitialized);
    if (EVP_KDF_derive(context.get(), bytes(out), static_cast<size_t>(outputLength), params) != 1)
        return std::nullopt;
    return out;
}

std::optional<QByteArray> Crypto::aesGcmSeal(const QByteArray &key, const QByteArray &plaintext,
                                             const QByteArray &associatedData, const QByteArray &nonce)
{
    const QByteArray iv = nonce.isEmpty() ? randomBytes(gcmNonceLength) : nonce;
    const EVP_CIPHER *cipher = aesCipher(Mode::gcm, key.size());
    if (!cipher || iv.size() != gcmNonceLength)
        return std::nullopt;
    CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    int length = 0;
    QByteArray sealed = iv;
    sealed.resize(gcmNonceLength + plaintext.size() + gcmTagLength);
    unsigned char *body = bytes(sealed) + gcmNonceLength;
    if (!context || EVP_EncryptInit_ex(context.get(), cipher, nullptr, bytes(key), bytes(iv)) != 1
        || (!associatedData.isEmpty()
            && EVP_EncryptUpdate(context.get(), nullptr, &length, bytes(associatedData), static_cast<int>(associatedData.size())) != 1)
        || EVP_EncryptUpdate(context.get(), body, &length, bytes(plaintext), static_cast<int>(plaintext.size())) != 1
        || EVP_EncryptFinal_ex(context.get(), body + length, &length) != 1
        || EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_AEAD_GET_TAG, gcmTagLength, body + plaintext.size()) != 1)
        return std::nullopt;
    return sealed;
}

std::optional<QByteArray> Crypto::aesGcmOpen(const QByteArray &key, const QByteArray &combined, const QByteArray &associatedData)
{
    const EVP_CIPHER *cipher = aesCipher(Mode::gcm, key.size());
    if (!cipher || combined.size() < gcmNonceLength + gcmTagLength)
        return std::nullopt;
    const QByteArray iv = combined.left(gcmNonceLength);
    const QByteArray body = combined.mid(gcmNonceLength, combined.size() - gcmNonceLength - gcmTagLength);
    QByteArray tag = combined.right(gcmTagLength);
    CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    QByteArray plain(body.size() + 16, Qt::Uninitialized);
    int length = 0;
    int finalLength = 0;
    if (!context || EVP_DecryptInit_ex(context.get(), cipher, nullptr, bytes(key), bytes(iv)) != 1
        || (!associatedData.isEmpty()
            && EVP_DecryptUpdate(context.get(), nullptr, &length, bytes(associatedData), static_cast<int>(associatedData.size())) != 1)
        || EVP_DecryptUpdate(context.get(), bytes(plain), &length, bytes(body), static_cast<int>(body.size())) != 1
        || EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_AEAD_SET_TAG, gcmTagLength, tag.data()) != 1
        || EVP_DecryptFinal_ex(context.get(), bytes(plain) + length, &finalLength) != 1)
        return std::nullopt;
    plain.resize(length + finalLength);
    return plain;
}

std::optional<QByteArray> Crypto::aesCbcEncrypt(const QByteArray &key, const QByteArray &iv, const QByteArray &data, bool padding)
{
    return blockCipher(Mode::cbc, true, key, iv, data, padding);
}

std::optional<QByteArray> Crypto::aesCbcDecrypt(const QByteArray &key, const QByteArray &iv, const QByteArray &data, bool padding)
{
    return blockCipher(Mode::cbc, false, key, iv, data, padding);
}

std::optional<QByteArray> Crypto::aesEcbEncrypt(const QByteArray &key, const QByteArray &data, bool padding)
{
    return blockCipher(Mode::ecb, true, key, {}, data, padding);
}

std::optional<QByteArray> Crypto::aesEcbDecrypt(const QByteArray &key, const QByteArray &data, bool padding)
{
    return blockCipher(Mode::ecb, false, key, {}, data, padding);
}

QByteArray Crypto::randomBytes(int count)
{
    QByteArray out(std::max(0, count), Qt::Uninitialized);
    if (count > 0 && RAND_bytes(bytes(out), count) != 1)
        throw std::runtime_error("the system random source failed");
    return out;
}

} // namespace tavrix::platform
