#include "DAVev/Net/CorvathV3SecureStoreError.h"

#include "DAVev/Core/L10n.h"
#include "Platform/Secrets/Keychain.h"

namespace tavrix {

QString CorvathV3SecureStoreError::errorDescription() const
{
    const QString name = platform::Keychain::statusName(m_status);
    if (m_kind == Kind::keychain && !name.isEmpty())
        return L(QStringLiteral("keychain.error.") + name);
    return L("keychain.error.failed");
}

} // namespace tavrix
