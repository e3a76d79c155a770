#include "DAVev/Net/CorvathNativeSessionV3.h"

#include "DAVev/Core/JsonReader.h"

#include <QRegularExpression>

namespace tavrix {

namespace {

const QString expectedClient = QStringLiteral("tavrix");

} // namespace

nlohmann::json CorvathNativeSessionV3::toJson() const
{
    return {
        {"protocolVersion", protocolVersion},
        {"identityType", identityType.toStdString()},
        {"accessToken", accessToken.toStdString()},
        {"accessExpiresAt", accessExpiresAt},
        {"refreshToken", refreshToken.toStdString()},
        {"refreshExpiresAt", refreshExpiresAt},
        {"clientId", clientId.toStdString()},
        {"audience", audience.toStdString()},
        {"environment", environment.toStdString()},
        {"user", user.toJson()},
    };
}

CorvathNativeSessionV3 CorvathNativeSessionV3::fromJson(const JsonReader &reader)
{
    CorvathNativeSessionV3 session;
    if (const auto version = reader.optionalMember("protocolVersion"))
        session.protocolVersion = version->integer();
    if (const auto type = reader.optionalMember("identityType"))
        session.identityType = type->string();
    session.accessToken = reader.string("accessToken");
    session.accessExpiresAt = reader.integer("accessExpiresAt");
    session.refreshToken = reader.string("refreshToken");
    session.refreshExpiresAt = reader.integer("refreshExpiresAt");
    session.clientId = reader.string("clientId");
    session.audience = reader.string("audience");
    if (const auto environment = reader.optionalMember("environment"))
        session.environment = environment->string();
    session.user = CorvathNativeUserV3::fromJson(reader.member("user"));
    return session;
}

bool CorvathNativeSessionV3::isUsable(const QString &environmentID) const
{
    return protocolVersion == currentProtocolVersion && identityType == QLatin1String("user")
        && clientId == expectedClient && audience == expectedClient && environment == environmentID
        && isTokenShaped(accessToken) && isTokenShaped(refreshToken) && accessExpiresAt > 0 && refreshExpiresAt > 0
        && !user.userId.isEmpty() && !user.email.isEmpty();
}

bool CorvathNativeSessionV3::isTokenShaped(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("\\A[A-Za-z0-9_-]{43}\\z"));
    return pattern.match(text).hasMatch();
}

} // namespace tavrix
