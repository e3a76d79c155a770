#include "tests/Support/FakeCorvathService.h"

#include "DAVev/Net/CorvathNativeAuthV3Client.h"
#include "Platform/Net/HttpTypes.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace tavrix::test {

namespace {

QByteArray json(const QJsonObject &object)
{
    return LoopbackHttpsServer::typed(200, "application/json", QJsonDocument(object).toJson(QJsonDocument::Compact));
}

} // namespace

FakeCorvathService::FakeCorvathService(LoopbackHttpsServer &server) : m_server(server)
{
    m_server.setHandler([this](const LoopbackHttpsServer::Request &request) { return answer(request); });
}

QString FakeCorvathService::newToken()
{
    return CorvathNativeAuthV3Client::secureBase64URL(32);
}

QByteArray FakeCorvathService::problem(int status, const QByteArray &code, const QByteArray &detail)
{
    const QJsonObject document{{"type", "https://melnor.me/problems/" + QString::fromUtf8(code).toLower()},
                               {"title", QString::fromUtf8(code)},
                               {"status", status},
                               {"code", QString::fromUtf8(code)},
                               {"detail", QString::fromUtf8(detail)},
                               {"requestId", "req-" + newToken().left(8)}};
    return LoopbackHttpsServer::typed(status, "application/problem+json", QJsonDocument(document).toJson(QJsonDocument::Compact));
}

void FakeCorvathService::injectFault(const QByteArray &path, LoopbackHttpsServer::Answer answer)
{
    m_server.script(path, {std::move(answer)});
}

LoopbackHttpsServer::Answer FakeCorvathService::answer(const LoopbackHttpsServer::Request &request)
{
    const QByteArray path = request.path();
    if (!request.body.isEmpty() && platform::mediaType(request.header("Content-Type")) != "application/json")
        return problem(415, "UNSUPPORTED_MEDIA_TYPE", "Send JSON.");
    if (path == "/api/v3/auth/native/token" && request.method == "POST")
        return token(request.body);
    if (!authorised(request))
        return problem(401, "TOKEN_EXPIRED", "The access token has expired.");
    if (path == "/api/v3/auth/native/revoke" && request.method == "POST") {
        revoked = true;
        return LoopbackHttpsServer::response(204, "");
    }
    if (path == "/api/v3/tavrix/me" && request.method == "GET")
        return json({{"user", QJsonObject{{"userId", userId}, {"email", email}, {"displayName", ""}, {"emailVerified", true},
                                          {"status", "active"}, {"providers", QJsonArray{"password"}}, {"hasPassword", true},
                                          {"createdAt", 1.7e9}, {"lastLoginAt", QJsonValue::Null}}}});
    if (path == "/api/v3/tavrix/favorites" && request.method == "PUT") {
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        favorites = body.value("favorites").toArray();
        groups = body.value("groups").toArray();
    }
    if (path == "/api/v3/tavrix/favorites")
        return favoritesList();
    return problem(404, "NOT_FOUND", "No such endpoint.");
}

LoopbackHttpsServer::Answer FakeCorvathService::token(const QByteArray &body)
{
    const QJsonObject request = QJsonDocument::fromJson(body).object();
    if (request.value("grantType") != "refresh_token" || request.value("refreshToken") != refreshToken || revoked)
        return problem(401, "INVALID_GRANT", "The refresh token is not valid.");
    accessToken = newToken();
    refreshToken = newToken();
    return json({{"tokenType", "Bearer"}, {"accessToken", accessToken}, {"expiresIn", 3600}, {"refreshToken", refreshToken},
                 {"refreshExpiresIn", 2592000}, {"clientId", "tavrix"}, {"audience", "tavrix"}, {"identityType", "user"}});
}

LoopbackHttpsServer::Answer FakeCorvathService::favoritesList() const
{
    return json({{"favorites", favorites}, {"groups", groups}, {"updatedAt", QJsonValue::Null}, {"total", favorites.size()}});
}

bool FakeCorvathService::authorised(const LoopbackHttpsServer::Request &request) const
{
    return request.header("Authorization") == "Bearer " + accessToken.toUtf8();
}

} // namespace tavrix::test
