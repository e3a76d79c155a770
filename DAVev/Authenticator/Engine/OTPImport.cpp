#include "DAVev/Authenticator/Engine/OTPImport.h"

#include "DAVev/Authenticator/Engine/OTPAuthMigration.h"
#include "DAVev/Authenticator/Engine/OTPAuthURI.h"

namespace tavrix {

QList<OTPAccount> OTPImport::parse(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.toLower().startsWith(u"otpauth-migration://"))
        return OTPAuthMigration::parse(trimmed);
    return {OTPAuthURI::parse(trimmed)};
}

} // namespace tavrix
