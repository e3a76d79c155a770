#include "DAVev/Authenticator/Engine/OTPAuthURI.h"

#include "DAVev/Authenticator/Engine/Base32.h"
#include "DAVev/Authenticator/Engine/OTPLabel.h"
#include "DAVev/Authenticator/Engine/OTPError.h"
#include "DAVev/Authenticator/Engine/UriReference.h"

#include <QUrl>

#include <limits>

namespace tavrix {

namespace {

struct SignedDigits {
    bool negative = false;
    QStringView digits;
};

// An optional "+" or "-", then one or more ASCII digits and nothing else.
std::optional<SignedDigits> splitSign(QStringView text)
{
    SignedDigits result;
    if (!text.isEmpty() && (text.front() == u'+' || text.front() == u'-')) {
        result.negative = text.front() == u'-';
        text = text.sliced(1);
    }
    if (text.isEmpty() || !std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    result.digits = text;
    return result;
}

// The magnitude, when it does not exceed `limit`.
std::optional<quint64> magnitude(QStringView digits, quint64 limit)
{
    quint64 value = 0;
    for (QChar c : digits) {
        const quint64 digit = c.unicode() - u'0';
        if (value > (limit - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

std::optional<qint64> signedInteger(QStringView text)
{
    const auto parts = splitSign(text);
    if (!parts)
        return std::nullopt;
    const quint64 limit = quint64(std::numeric_limits<qint64>::max()) + (parts->negative ? 1 : 0);
    const auto value = magnitude(parts->digits, limit);
    if (!value)
        return std::nullopt;
    return parts->negative ? qint64(0 - *value) : qint64(*value);
}

// "-0" (any number of zeros) is zero; every other negative number is refused.
std::optional<quint64> unsignedInteger(QStringView text)
{
    const auto parts = splitSign(text);
    if (!parts)
        return std::nullopt;
    const auto value = magnitude(parts->digits, std::numeric_limits<quint64>::max());
    if (!value || (parts->negative && *value != 0))
        return std::nullopt;
    return value;
}

QByteArray secretOf(const UriReference &uri)
{
    const auto value = uri.firstValue(u"secret");
    if (!value || value->isEmpty())
        throw OTPError::missingSecret();
    QByteArray secret = Base32::decode(*value);
    if (secret.isEmpty())
        throw OTPError::missingSecret();
    return secret;
}

OTPDigits digitsOf(const UriReference &uri)
{
    const auto value = uri.firstValue(u"digits");
    if (!value)
        return OTPDigits::six();
    const auto number = signedInteger(*value);
    if (!number)
        throw OTPError::invalidDigits(*value);
    return OTPDigits::clamping(*number);
}

qint64 periodOf(const UriReference &uri)
{
    const auto value = uri.firstValue(u"period");
    if (!value)
        return 30;
    const qint64 period = signedInteger(*value).value_or(0);
    if (period < 1)
        throw OTPError::invalidPeriod(period);
    return period;
}

quint64 counterOf(const UriReference &uri)
{
    const auto value = uri.firstValue(u"counter");
    const auto counter = value ? unsignedInteger(*value) : std::nullopt;
    if (!counter)
        throw OTPError::missingCounter();
    return *counter;
}

QString encodedForPath(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text, "!$&'()*+,;=:@/"));
}

QString encodedForQuery(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text, "!$'()*+,;=:@/?"));
}

} // namespace

OTPAccount OTPAuthURI::parse(const QString &text)
{
    const auto uri = UriReference::parse(text);
    if (!uri)
        throw OTPError::malformedURI(text);
    if (!uri->scheme())
        throw OTPError::invalidScheme(QString());
    if (uri->scheme()->toLower() != u"otpauth")
        throw OTPError::invalidScheme(*uri->scheme());
    if (!uri->host())
        throw OTPError::malformedURI(text);
    const QString host = uri->host()->toLower();
    const auto type = otpTypeFromRaw(host);
    if (!type)
        throw OTPError::unknownType(host);

    const QString labelText = uri->path().startsWith(u'/') ? uri->path().sliced(1) : uri->path();
    QByteArray secret = secretOf(*uri);
    const auto issuerParameter = uri->firstValue(u"issuer");
    const auto label = OTPLabel::split(labelText);
    std::optional<QString> issuer = label ? std::optional(label->issuer) : std::nullopt;
    if (issuerParameter && !issuerParameter->isEmpty())
        issuer = *issuerParameter;
    const auto algorithmText = uri->firstValue(u"algorithm");
    const OTPAlgorithm algorithm = algorithmText ? parseOTPAlgorithm(*algorithmText) : OTPAlgorithm::sha1;
    const OTPDigits digits = digitsOf(*uri);
    const qint64 period = periodOf(*uri);
    const quint64 counter = *type == OTPType::hotp ? counterOf(*uri) : 0;
    return OTPAccount{QUuid::createUuid(), issuer, label ? label->accountName : labelText, *type, secret, algorithm, digits, period, counter};
}

QString OTPAuthURI::serialize(const OTPAccount &account, bool includeDefaults)
{
    const QString label = account.issuer ? *account.issuer + QLatin1Char(':') + account.accountName : account.accountName;
    QStringList items{QStringLiteral("secret=") + Base32::encode(account.secret, false)};
    if (account.issuer)
        items.append(QStringLiteral("issuer=") + encodedForQuery(*account.issuer));
    if (includeDefaults || account.algorithm != OTPAlgorithm::sha1)
        items.append(QStringLiteral("algorithm=") + uriValue(account.algorithm));
    if (includeDefaults || account.digits != OTPDigits::six())
        items.append(QStringLiteral("digits=") + QString::number(account.digits.rawValue()));
    if (account.type == OTPType::hotp)
        items.append(QStringLiteral("counter=") + QString::number(account.counter));
    else if (includeDefaults || account.period != 30)
        items.append(QStringLiteral("period=") + QString::number(account.period));
    return QStringLiteral("otpauth://") + rawValue(account.type) + QLatin1Char('/') + encodedForPath(label)
        + QLatin1Char('?') + items.join(QLatin1Char('&'));
}

} // namespace tavrix
