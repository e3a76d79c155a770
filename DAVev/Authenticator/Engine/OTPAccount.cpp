#include "DAVev/Authenticator/Engine/OTPAccount.h"

#include "DAVev/Authenticator/Engine/OTPError.h"
#include "DAVev/Core/StandardBase64.h"
#include "Platform/Files/Utf8.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace tavrix {

QString rawValue(OTPType type)
{
    return type == OTPType::hotp ? QStringLiteral("hotp") : QStringLiteral("totp");
}

std::optional<OTPType> otpTypeFromRaw(QStringView raw)
{
    for (OTPType type : allOTPTypes) {
        if (raw == rawValue(type))
            return type;
    }
    return std::nullopt;
}

QString rawValue(OTPAlgorithm algorithm)
{
    return uriValue(algorithm).toLower();
}

QString uriValue(OTPAlgorithm algorithm)
{
    switch (algorithm) {
    case OTPAlgorithm::sha1: return QStringLiteral("SHA1");
    case OTPAlgorithm::sha256: return QStringLiteral("SHA256");
    case OTPAlgorithm::sha512: return QStringLiteral("SHA512");
    }
    return QStringLiteral("SHA1");
}

std::optional<OTPAlgorithm> otpAlgorithmFromRaw(QStringView raw)
{
    for (OTPAlgorithm algorithm : allOTPAlgorithms) {
        if (raw == rawValue(algorithm))
            return algorithm;
    }
    return std::nullopt;
}

OTPAlgorithm parseOTPAlgorithm(const QString &text)
{
    const QString upper = text.toUpper();
    for (OTPAlgorithm algorithm : allOTPAlgorithms) {
        if (upper == uriValue(algorithm))
            return algorithm;
    }
    throw OTPError::unknownAlgorithm(text);
}

std::optional<OTPDigits> OTPDigits::fromRaw(qint64 value)
{
    if (value < 1 || value > 10)
        return std::nullopt;
    return OTPDigits(int(value));
}

OTPDigits OTPDigits::clamping(qint64 value)
{
    return OTPDigits(int(std::clamp<qint64>(value, 1, 10)));
}

OTPAccount OTPAccount::validated(QUuid id, std::optional<QString> issuer, QString accountName, OTPType type,
                                 QByteArray secret, OTPAlgorithm algorithm, OTPDigits digits, qint64 period,
                                 quint64 counter)
{
    if (secret.isEmpty())
        throw OTPError::missingSecret();
    if (period < 1)
        throw OTPError::invalidPeriod(period);
    return {id, std::move(issuer), std::move(accountName), type, std::move(secret), algorithm, digits, period, counter};
}

nlohmann::ordered_json OTPAccount::toJson() const
{
    nlohmann::ordered_json json;
    json["id"] = id.toString(QUuid::WithoutBraces).toUpper().toStdString();
    if (issuer)
        json["issuer"] = issuer->toStdString();
    json["accountName"] = accountName.toStdString();
    json["type"] = rawValue(type).toStdString();
    json["secret"] = secret.toBase64().toStdString();
    json["algorithm"] = rawValue(algorithm).toStdString();
    json["digits"] = digits.rawValue();
    json["period"] = period;
    json["counter"] = counter;
    return json;
}

namespace {

template <typename Json>
std::optional<QString> stringMember(const Json &json, const char *name)
{
    const auto it = json.find(name);
    if (it == json.end() || !it->is_string())
        return std::nullopt;
    return platform::Utf8::text(it->template get_ref<const std::string &>());
}

// Only the canonical 8-4-4-4-12 form, in either letter case (QUuid alone also takes braces).
std::optional<QUuid> uuidFrom(const QString &text)
{
    if (text.size() != 36)
        return std::nullopt;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool hyphenPlace = i == 8 || i == 13 || i == 18 || i == 23;
        const QChar c = text.at(i);
        const bool hex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (hyphenPlace ? c != u'-' : !hex)
            return std::nullopt;
    }
    return QUuid::fromString(text);
}

template <typename Json>
std::optional<qint64> signedMember(const Json &json, const char *name)
{
    const auto it = json.find(name);
    if (it == json.end() || !it->is_number_integer())
        return std::nullopt;
    if (it->is_number_unsigned() && it->template get<quint64>() > quint64(std::numeric_limits<qint64>::max()))
        return std::nullopt;
    return it->template get<qint64>();
}

// An integer in 1...10: a stored length outside it is no code length, and clamping it would
// show a code of another length than the account's (0 showed one digit).
template <typename Json>
std::optional<OTPDigits> digitsMember(const Json &json)
{
    const auto it = json.find("digits");
    if (it == json.end() || !it->is_number_integer())
        return std::nullopt;
    if (it->is_number_unsigned())
        return OTPDigits::fromRaw(qint64(std::min<quint64>(it->template get<quint64>(), 11)));
    return OTPDigits::fromRaw(it->template get<qint64>());
}

template <typename Json>
std::optional<quint64> unsignedMember(const Json &json, const char *name)
{
    const auto it = json.find(name);
    if (it == json.end() || !it->is_number_unsigned())
        return std::nullopt;
    return it->template get<quint64>();
}

template <typename Json>
std::optional<std::optional<QString>> issuerMember(const Json &json)
{
    const auto it = json.find("issuer");
    if (it == json.end() || it->is_null())
        return std::optional<QString>();
    if (!it->is_string())
        return std::nullopt;
    return std::optional<QString>(platform::Utf8::text(it->template get_ref<const std::string &>()));
}

template <typename Json>
std::optional<OTPAccount> decodeAccount(const Json &json)
{
    if (!json.is_object())
        return std::nullopt;
    const auto idText = stringMember(json, "id");
    const auto issuer = issuerMember(json);
    const auto accountName = stringMember(json, "accountName");
    const auto typeText = stringMember(json, "type");
    const auto secretText = stringMember(json, "secret");
    const auto algorithmText = stringMember(json, "algorithm");
    const auto digits = digitsMember(json);
    const auto period = signedMember(json, "period");
    const auto counter = unsignedMember(json, "counter");
    if (!idText || !issuer || !accountName || !typeText || !secretText || !algorithmText || !digits || !period || !counter)
        return std::nullopt;
    const auto id = uuidFrom(*idText);
    const auto type = otpTypeFromRaw(*typeText);
    const auto secret = StandardBase64::decode(*secretText);
    const auto algorithm = otpAlgorithmFromRaw(*algorithmText);
    if (!id || !type || !secret || !algorithm)
        return std::nullopt;
    return OTPAccount{*id, *issuer, *accountName, *type, *secret, *algorithm, *digits, *period, *counter};
}

} // namespace

std::optional<OTPAccount> OTPAccount::fromJson(const nlohmann::json &json)
{
    return decodeAccount(json);
}

std::optional<OTPAccount> OTPAccount::fromJson(const nlohmann::ordered_json &json)
{
    return decodeAccount(json);
}

size_t qHash(const OTPAccount &account, size_t seed)
{
    return qHashMulti(seed, account.id, account.issuer.has_value(), account.issuer.value_or(QString()),
                      account.accountName, int(account.type), account.secret, int(account.algorithm),
                      account.digits.rawValue(), account.period, account.counter);
}

} // namespace tavrix
