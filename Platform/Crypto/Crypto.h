#pragma once

#include <QByteArray>

#include <optional>

namespace tavrix::platform {

// Digests, message authentication, key derivation, AES and random bytes, over OpenSSL.
// AES functions pick AES-128, -192 or -256 from the key length and return nothing for a
// key of any other length or input that does not decrypt or authenticate.
class Crypto {
public:
    enum class Digest { md5, sha1, sha224, sha256, sha384, sha512 };

    static QByteArray digest(Digest algorithm, const QByteArray &data);
    static QByteArray hmac(Digest algorithm, const QByteArray &key, const QByteArray &data);
    static std::optional<QByteArray> hkdf(Digest algorithm, const QByteArray &inputKey, const QByteArray &salt,
                                          const QByteArray &info, int outputLength);

    static constexpr int gcmNonceLength = 12;
    static constexpr int gcmTagLength = 16;
    // The combined form: nonce (12 bytes) + ciphertext + tag (16 bytes). A fresh random
    // nonce is used when `nonce` is empty.
    static std::optional<QByteArray> aesGcmSeal(const QByteArray &key, const QByteArray &plaintext,
                                                const QByteArray &associatedData = {}, const QByteArray &nonce = {});
    static std::optional<QByteArray> aesGcmOpen(const QByteArray &key, const QByteArray &combined,
                                                const QByteArray &associatedData = {});

    // CBC with a 16-byte IV and ECB; PKCS#7 padding unless `padding` is false, in which case
    // the input must be a whole number of blocks.
    static std::optional<QByteArray> aesCbcEncrypt(const QByteArray &key, const QByteArray &iv, const QByteArray &data, bool padding = true);
    static std::optional<QByteArray> aesCbcDecrypt(const QByteArray &key, const QByteArray &iv, const QByteArray &data, bool padding = true);
    static std::optional<QByteArray> aesEcbEncrypt(const QByteArray &key, const QByteArray &data, bool padding = true);
    static std::optional<QByteArray> aesEcbDecrypt(const QByteArray &key, const QByteArray &data, bool padding = true);

    // Cryptographically secure random bytes.
    static QByteArray randomBytes(int count);
};

} // namespace tavrix::platform
