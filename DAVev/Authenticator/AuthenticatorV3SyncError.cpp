#include "DAVev/Authenticator/AuthenticatorV3SyncError.h"

namespace tavrix {

namespace {

QString caseName(AuthenticatorV3SyncError::Case value)
{
    switch (value) {
    case AuthenticatorV3SyncError::Case::api:
        return QStringLiteral("api");
    case AuthenticatorV3SyncError::Case::encryptionSetupRequired:
        return QStringLiteral("encryptionSetupRequired");
    case AuthenticatorV3SyncError::Case::recoveryKeyRequired:
        return QStringLiteral("recoveryKeyRequired");
    case AuthenticatorV3SyncError::Case::invalidRecoveryKey:
        return QStringLiteral("invalidRecoveryKey");
    case AuthenticatorV3SyncError::Case::conflict:
        return QStringLiteral("conflict");
    case AuthenticatorV3SyncError::Case::crypto:
        return QStringLiteral("crypto");
    }
    return QStringLiteral("unknown");
}

QString apiDiagnostic(const CorvathV3APIError &error)
{
    switch (error.kind()) {
    case CorvathV3APIError::Kind::http:
        return QStringLiteral("http(status=%1, code=%2, requestId=%3)")
            .arg(error.status().value_or(0))
            .arg(error.code().value_or(QString()), error.requestId());
    case CorvathV3APIError::Kind::network:
        return QStringLiteral("network");
    case CorvathV3APIError::Kind::invalidResponse:
        return QStringLiteral("invalidResponse");
    }
    return QString();
}

} // namespace

AuthenticatorV3SyncError AuthenticatorV3SyncError::crypto(std::optional<qint32> keyringStatus)
{
    AuthenticatorV3SyncError error(Case::crypto, std::nullopt);
    error.m_keyringStatus = keyringStatus;
    return error;
}

QString AuthenticatorV3SyncError::diagnostic() const
{
    if (m_api)
        return caseName(m_case) + QLatin1Char('(') + apiDiagnostic(*m_api) + QLatin1Char(')');
    if (m_keyringStatus)
        return caseName(m_case) + QStringLiteral("(keyring=%1)").arg(*m_keyringStatus);
    return caseName(m_case);
}

} // namespace tavrix
