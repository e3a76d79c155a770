#pragma once

#include "DAVev/Authenticator/Engine/OTPAccount.h"

#include <QList>
#include <QString>

namespace tavrix {

// Imports the batch of accounts of one "otpauth-migration://" link: a protobuf message,
// standard Base64 in the query item "data". Damage to the message's framing fails the whole
// import; damage inside one account entry falls back to defaults or drops that entry.
class OTPAuthMigration {
public:
    // The accounts in entry order, possibly none; throws OTPError.
    static QList<OTPAccount> parse(const QString &text);
    // Throws OTPError::malformedURI with a "protobuf: …" message.
    static QList<OTPAccount> decodePayload(const QByteArray &payload);
};

} // namespace tavrix
