#pragma once

#include "DAVev/Authenticator/Engine/OTPAccount.h"

#include <QDateTime>
#include <QString>

namespace tavrix {

// One HOTP result: `value` has exactly the asked number of digits, leading zeros kept.
struct OTPCode {
    QString value;
    quint64 counter = 0;
    bool operator==(const OTPCode &) const = default;
};

// A time-based account at one instant.
struct TOTPState {
    QString code;
    quint64 counter = 0;
    // Whole seconds until the code changes: `period` at a window's first instant, 1 in its last second.
    qint64 secondsRemaining = 0;
    // Fraction of the window already gone, 0...1.
    double progress = 0;
    QDateTime windowStart;
    QDateTime windowEnd;
    bool operator==(const TOTPState &) const = default;
};

// HOTP (RFC 4226) and TOTP (RFC 6238, Unix epoch, the account's period as time step).
class OTPGenerator {
public:
    static OTPCode generate(const QByteArray &secret, quint64 counter, OTPAlgorithm algorithm, OTPDigits digits);
    // At the account's stored counter; moving the counter on is the caller's step.
    static OTPCode hotp(const OTPAccount &account);
    // The counter one higher; the largest counter wraps to 0.
    static OTPAccount advanced(OTPAccount account);
    // Dates before 1970 count as 1970. A period below 1 (only a damaged stored record has one)
    // has no time step: the state then has an empty code, counter 0, no time remaining and
    // an empty window at the epoch.
    static TOTPState totp(const OTPAccount &account, const QDateTime &at);
    // True when `code` is exactly the code of the current step or of one at most
    // `allowedDrift` steps away (steps before 0 are not tried). A negative drift or a period
    // below 1 matches nothing.
    static bool totpMatches(const QString &code, const OTPAccount &account, const QDateTime &at, qint64 allowedDrift);
};

} // namespace tavrix
