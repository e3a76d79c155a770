#pragma once

#include <QByteArray>
#include <QHashFunctions>
#include <QString>
#include <QUuid>

#include <nlohmann/json.hpp>

#include <array>
#include <optional>

namespace tavrix {

enum class OTPType { totp, hotp };
inline constexpr std::array<OTPType, 2> allOTPTypes{OTPType::totp, OTPType::hotp};
QString rawValue(OTPType type);
// Exactly "totp" or "hotp".
std::optional<OTPType> otpTypeFromRaw(QStringView raw);

enum class OTPAlgorithm { sha1, sha256, sha512 };
inline constexpr std::array<OTPAlgorithm, 3> allOTPAlgorithms{OTPAlgorithm::sha1, OTPAlgorithm::sha256, OTPAlgorithm::sha512};
// The stored form: "sha1", "sha256", "sha512".
QString rawValue(OTPAlgorithm algorithm);
// The link form: "SHA1", "SHA256", "SHA512".
QString uriValue(OTPAlgorithm algorithm);
// Exactly one of the three stored forms.
std::optional<OTPAlgorithm> otpAlgorithmFromRaw(QStringView raw);
// The link form in any letter case; throws OTPError::unknownAlgorithm with the text as written.
OTPAlgorithm parseOTPAlgorithm(const QString &text);

// The number of decimal digits of a code, always within 1...10.
class OTPDigits {
public:
    static std::optional<OTPDigits> fromRaw(qint64 value);
    static OTPDigits clamping(qint64 value);
    static OTPDigits six() { return OTPDigits(6); }
    static OTPDigits seven() { return OTPDigits(7); }
    static OTPDigits eight() { return OTPDigits(8); }

    int rawValue() const { return m_value; }
    bool operator==(const OTPDigits &) const = default;

private:
    explicit OTPDigits(int value) : m_value(value) {}
    int m_value;
};

// One account. Aggregate construction takes the fields unchecked (the JSON reader and the
// link readers check first); `validated` is the checking constructor of manual entry.
struct OTPAccount {
    QUuid id;
    std::optional<QString> issuer;
    QString accountName;
    OTPType type = OTPType::totp;
    QByteArray secret;
    OTPAlgorithm algorithm = OTPAlgorithm::sha1;
    OTPDigits digits = OTPDigits::six();
    qint64 period = 30;
    quint64 counter = 0;

    // Throws OTPError::missingSecret for an empty secret, then OTPError::invalidPeriod for a
    // period below 1.
    static OTPAccount validated(QUuid id, std::optional<QString> issuer, QString accountName, OTPType type,
                                QByteArray secret, OTPAlgorithm algorithm, OTPDigits digits, qint64 period,
                                quint64 counter);

    // Fewer than 80 bits of key; only reported, never refused.
    bool isSecretTooShort() const { return secret.size() < 10; }

    // The stored JSON form, members in their documented order.
    nlohmann::ordered_json toJson() const;
    // Reads any member order and ignores unknown members; nothing for a record that does not
    // decode as a whole.
    static std::optional<OTPAccount> fromJson(const nlohmann::json &json);
    static std::optional<OTPAccount> fromJson(const nlohmann::ordered_json &json);

    bool operator==(const OTPAccount &) const = default;
};

size_t qHash(const OTPAccount &account, size_t seed = 0);

} // namespace tavrix
