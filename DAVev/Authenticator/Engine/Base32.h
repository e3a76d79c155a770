#pragma once

#include <QByteArray>
#include <QString>

namespace tavrix {

// RFC 4648 Base32 for one-time-password secrets. Decoding forgives how people write secrets:
// any letter case, and "=", spaces, hyphens, tabs and line breaks anywhere.
class Base32 {
public:
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";

    // Throws OTPError::invalidBase32 with the first character (a whole grapheme) that is
    // neither skipped nor in the alphabet. Leftover bits at the end are dropped.
    static QByteArray decode(const QString &text);
    static QString encode(const QByteArray &bytes, bool padding);
};

} // namespace tavrix
