#pragma once

#include "DAVev/Authenticator/Engine/OTPAccount.h"

#include <QString>

namespace tavrix {

// Reads and writes "otpauth://" links: one account's type, label, Base32 secret and parameters.
class OTPAuthURI {
public:
    // A new account with a fresh id; throws OTPError at the first problem, checked in a fixed
    // order (scheme, type, secret, algorithm, digits, period, counter).
    static OTPAccount parse(const QString &text);
    // Leaves out the default algorithm, digits and period unless `includeDefaults`; a
    // counter-based account always carries its counter.
    static QString serialize(const OTPAccount &account, bool includeDefaults);
};

} // namespace tavrix
