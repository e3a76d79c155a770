#include "Platform/Secrets/Keychain.h"

namespace tavrix::platform {

QString Keychain::statusName(qint32 status)
{
    switch (status) {
    case noSessionBus: return QStringLiteral("noSessionBus");
    case noSecretService: return QStringLiteral("noSecretService");
    case locked: return QStringLiteral("locked");
    case timedOut: return QStringLiteral("timedOut");
    case failed: return QStringLiteral("failed");
    default: return {};
    }
}

} // namespace tavrix::platform
