#pragma once

#include "DAVev/Authenticator/Engine/OTPAccount.h"

#include <QList>
#include <QString>

namespace tavrix {

// The one gate from a pasted text or a QR payload to accounts: a migration link goes to the
// migration reader, anything else to the otpauth link reader. The text is never split.
class OTPImport {
public:
    // Throws the chosen reader's OTPError unchanged.
    static QList<OTPAccount> parse(const QString &text);
};

} // namespace tavrix
