#include "DAVev/Authenticator/Engine/OTPGenerator.h"

#include "Platform/Crypto/Crypto.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tavrix {

using platform::Crypto;

namespace {

Crypto::Digest digestOf(OTPAlgorithm algorithm)
{
    switch (algorithm) {
    case OTPAlgorithm::sha1: return Crypto::Digest::sha1;
    case OTPAlgorithm::sha256: return Crypto::Digest::sha256;
    case OTPAlgorithm::sha512: return Crypto::Digest::sha512;
    }
    return Crypto::Digest::sha1;
}

double secondsSinceEpoch(const QDateTime &at)
{
    return std::max(0.0, double(at.toMSecsSinceEpoch()) / 1000.0);
}

// Saturates instead of overflowing for windows of huge periods.
QDateTime instantAt(double seconds)
{
    constexpr double limit = 9.0e18;
    const double milliseconds = std::min(seconds * 1000.0, limit);
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(milliseconds)), Qt::UTC);
}

qint64 secondsRemaining(double raw, qint64 period)
{
    if (!(raw > 0))
        return 0;
    if (raw >= double(period))
        return period;
    return qint64(raw);
}

double progressOf(double fraction)
{
    if (!(fraction > 0))
        return 0;
    return std::min(fraction, 1.0);
}

} // namespace

OTPCode OTPGenerator::generate(const QByteArray &secret, quint64 counter, OTPAlgorithm algorithm, OTPDigits digits)
{
    QByteArray message(8, '\0');
    qToBigEndian(counter, message.data());
    const QByteArray mac = Crypto::hmac(digestOf(algorithm), secret, message);
    const auto *bytes = reinterpret_cast<const quint8 *>(mac.constData());
    const int offset = bytes[mac.size() - 1] & 0x0F;
    const quint64 truncated = qFromBigEndian<quint32>(bytes + offset) & 0x7FFFFFFFu;
    quint64 modulus = 1;
    for (int i = 0; i < digits.rawValue(); ++i)
        modulus *= 10;
    const QString number = QString::number(truncated % modulus);
    return {number.rightJustified(digits.rawValue(), u'0'), counter};
}

OTPCode OTPGenerator::hotp(const OTPAccount &account)
{
    return generate(account.secret, account.counter, account.algorithm, account.digits);
}

OTPAccount OTPGenerator::advanced(OTPAccount account)
{
    ++account.counter;
    return account;
}

TOTPState OTPGenerator::totp(const OTPAccount &account, const QDateTime &at)
{
    if (account.period < 1) {
        const QDateTime epoch = instantAt(0);
        return {QString(), 0, 0, 0, epoch, epoch};
    }
    const double t = secondsSinceEpoch(at);
    const double period = double(account.period);
    const double step = std::floor(t / period);
    const quint64 counter = quint64(step);
    const double elapsed = t - step * period;
    return {generate(account.secret, counter, account.algorithm, account.digits).value,
            counter,
            secondsRemaining(std::ceil(period - elapsed), account.period),
            progressOf(elapsed / period),
            instantAt(step * period),
            instantAt(step * period + period)};
}

bool OTPGenerator::totpMatches(const QString &code, const OTPAccount &account, const QDateTime &at, qint64 allowedDrift)
{
    if (account.period < 1 || allowedDrift < 0)
        return false;
    const qint64 current = qint64(std::floor(secondsSinceEpoch(at) / double(account.period)));
    const qint64 first = allowedDrift > current ? 0 : current - allowedDrift;
    const qint64 last = allowedDrift > std::numeric_limits<qint64>::max() - current ? std::numeric_limits<qint64>::max() : current + allowedDrift;
    for (qint64 step = first;; ++step) {
        if (generate(account.secret, quint64(step), account.algorithm, account.digits).value == code)
            return true;
        if (step == last)
            return false;
    }
}

} // namespace tavrix
