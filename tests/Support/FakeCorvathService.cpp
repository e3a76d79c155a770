#include "tests/Support/FakeCorvathService.h"

#include "DAVev/Net/CorvathNativeAuthV3Client.h"
#include "Platform/Net/HttpTypes.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <utility>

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
    if (path.startsWith("/api/v3/auth/") && path != "/api/v3/auth/native/me" && path != "/api/v3/auth/native/revoke"
        && path != "/api/v3/auth/native/logout")
        return signInAnswer(request);
    if (!authorised(request))
        return problem(401, "TOKEN_EXPIRED", "The access token has expired.");
    if (path == "/api/v3/auth/native/me" && request.method == "GET")
        return identity();
    if (path == "/api/v3/auth/native/revoke" && request.method == "POST") {
        revoked = true;
        return LoopbackHttpsServer::response(204, "");
    }
    if (path == "/api/v3/auth/native/logout" && request.method == "POST") {
        ++nativeLogouts;
        revoked = true;
        return LoopbackHttpsServer::response(204, "");
    }
    if (path == "/api/v3/tavrix/me" && request.method == "GET")
        return json({{"user", QJsonObject{{"userId", userId}, {"email", email}, {"displayName", accountDisplayName}, {"emailVerified", true},
                                          {"status", "active"}, {"providers", QJsonArray{"password"}}, {"hasPassword", true},
                                          {"createdAt", 1.7e9}, {"lastLoginAt", QJsonValue::Null}}}});
    if (path == "/api/v3/tavrix/favorites" && request.method == "PUT") {
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        favorites = body.value("favorites").toArray();
        groups = body.value("groups").toArray();
    }
    if (path == "/api/v3/tavrix/favorites")
        return favoritesList();
    if (auto vault = vaultAnswer(request))
        return *vault;
    return problem(404, "NOT_FOUND", "No such endpoint.");
}

QString FakeCorvathService::authorizationCallback(const QString &codeChallenge, const QString &state)
{
    const QString code = newToken();
    m_codes.insert(code, {codeChallenge, state});
    return CorvathNativeAuthV3Client::redirectURI + "?code=" + code + "&state=" + state;
}

LoopbackHttpsServer::Answer FakeCorvathService::signInAnswer(const LoopbackHttpsServer::Request &request)
{
    const QByteArray path = request.path();
    if (request.method != "POST")
        return problem(405, "METHOD_NOT_ALLOWED", "Use POST.");
    if (path == "/api/v3/auth/login")
        return login(request.body);
    if (path == "/api/v3/auth/native/authorize")
        return authorize(request);
    if (path == "/api/v3/auth/logout")
        return closeBrowserSession(request);
    if (path == "/api/v3/auth/native/token")
        return token(request.body);
    return problem(404, "NOT_FOUND", "No such endpoint.");
}

LoopbackHttpsServer::Answer FakeCorvathService::login(const QByteArray &body)
{
    const QJsonObject request = QJsonDocument::fromJson(body).object();
    if (request.value("email") != email || request.value("password") != password)
        return problem(401, "INVALID_CREDENTIALS", "The e-mail address or the password is wrong.");
    QByteArray cookies = "Set-Cookie: corvath_session_v3=" + sessionCookie.toLatin1() + "; " + sessionCookieAttributes + "\r\n"
        + "Set-Cookie: corvath_csrf_v3=" + csrfCookie.toLatin1() + "; " + csrfCookieAttributes + "\r\n";
    for (const QByteArray &line : extraSetCookies)
        cookies += "Set-Cookie: " + line + "\r\n";
    const QJsonObject user{{"userId", userId}, {"email", email}, {"displayName", displayName}, {"status", "active"}};
    return LoopbackHttpsServer::response(200, QJsonDocument(QJsonObject{{"user", user}}).toJson(QJsonDocument::Compact),
                                         "Content-Type: application/json\r\n" + cookies);
}

LoopbackHttpsServer::Answer FakeCorvathService::authorize(const LoopbackHttpsServer::Request &request)
{
    if (!inBrowserSession(request))
        return problem(403, "CSRF_FAILED", "The browser session is not valid.");
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    if (body.value("clientId") != "tavrix" || body.value("redirectUri") != CorvathNativeAuthV3Client::redirectURI
        || body.value("codeChallengeMethod") != "S256")
        return problem(400, "INVALID_REQUEST", "The authorisation request is not valid.");
    const QString callback = authorizationCallback(body.value("codeChallenge").toString(), body.value("state").toString());
    return json({{"redirectUri", callback}, {"expiresIn", 60}});
}

LoopbackHttpsServer::Answer FakeCorvathService::closeBrowserSession(const LoopbackHttpsServer::Request &request)
{
    if (!inBrowserSession(request))
        return problem(403, "CSRF_FAILED", "The browser session is not valid.");
    ++browserLogouts;
    return cleanupStatus == 204 ? LoopbackHttpsServer::response(204, "")
                                : LoopbackHttpsServer::typed(cleanupStatus, "application/json", "{}");
}

LoopbackHttpsServer::Answer FakeCorvathService::token(const QByteArray &body)
{
    const QJsonObject request = QJsonDocument::fromJson(body).object();
    if (request.value("grantType") == "authorization_code") {
        const PendingCode pending = m_codes.take(request.value("code").toString());
        const QString challenge = CorvathNativeAuthV3Client::codeChallenge(request.value("codeVerifier").toString());
        if (pending.codeChallenge.isEmpty() || pending.codeChallenge != challenge
            || request.value("redirectUri") != CorvathNativeAuthV3Client::redirectURI)
            return problem(400, "INVALID_GRANT", "The authorisation code is not valid.");
        revoked = false;
        return issueTokens();
    }
    if (request.value("grantType") != "refresh_token" || request.value("refreshToken") != refreshToken || revoked)
        return problem(401, "INVALID_GRANT", "The refresh token is not valid.");
    return issueTokens();
}

LoopbackHttpsServer::Answer FakeCorvathService::issueTokens()
{
    accessToken = newToken();
    refreshToken = newToken();
    QJsonObject answer{{"tokenType", "Bearer"}, {"accessToken", accessToken}, {"expiresIn", 3600}, {"refreshToken", refreshToken},
                       {"refreshExpiresIn", 2592000}, {"clientId", "tavrix"}, {"audience", "tavrix"}, {"identityType", "user"}};
    for (auto member = tokenOverrides.begin(); member != tokenOverrides.end(); ++member)
        answer.insert(member.key(), member.value());
    return json(answer);
}

LoopbackHttpsServer::Answer FakeCorvathService::identity() const
{
    const QJsonObject user{{"userId", exchangedUserId.value_or(userId)}, {"email", email}, {"displayName", displayName},
                           {"emailVerified", true}, {"status", "active"}, {"providers", QJsonArray{"password"}},
                           {"hasPassword", true}, {"createdAt", "2024-01-01T00:00:00Z"}};
    QJsonObject token{{"clientId", "tavrix"}, {"audience", "tavrix"}, {"issuedAt", now}, {"expiresAt", now + 3600}};
    for (auto member = identityTokenOverrides.begin(); member != identityTokenOverrides.end(); ++member)
        token.insert(member.key(), member.value());
    return json({{"user", user}, {"token", token}});
}

bool FakeCorvathService::inBrowserSession(const LoopbackHttpsServer::Request &request) const
{
    return request.header("Cookie") == "corvath_session_v3=" + sessionCookie.toLatin1() + "; corvath_csrf_v3=" + csrfCookie.toLatin1()
        && request.header("X-CSRF-Token") == csrfCookie.toLatin1();
}

LoopbackHttpsServer::Answer FakeCorvathService::favoritesList() const
{
    return json({{"favorites", favorites}, {"groups", groups}, {"updatedAt", QJsonValue::Null}, {"total", favorites.size()}});
}

std::optional<LoopbackHttpsServer::Answer> FakeCorvathService::vaultAnswer(const LoopbackHttpsServer::Request &request)
{
    const QByteArray path = request.path();
    StoredVault &vault = vaults[userId];
    if (path == "/api/v3/vaskor/sync/meta" && request.method == "GET")
        return json(vaultMeta(vault));
    if (path == "/api/v3/vaskor/sync/vault" && request.method == "GET") {
        QJsonObject answer = vaultMeta(vault);
        QJsonObject envelope = QJsonDocument::fromJson(vault.envelope).object();
        envelope.remove("baseRevision");
        answer.insert("envelope", vault.revision > 0 ? QJsonValue(envelope) : QJsonValue::Null);
        return json(answer);
    }
    if (path == "/api/v3/vaskor/sync/vault" && request.method == "PUT")
        return putVault(request);
    if (path == "/api/v3/vaskor/sync/migration/legacy-vault" && request.method == "GET") {
        const bool exists = vault.legacyVault.has_value();
        return json({{"exists", exists},
                     {"vault", exists ? QJsonValue(*vault.legacyVault) : QJsonValue::Null},
                     {"updatedAt", exists ? QJsonValue(800'000'000) : QJsonValue::Null}});
    }
    return std::nullopt;
}

QJsonObject FakeCorvathService::vaultMeta(const StoredVault &vault) const
{
    if (vault.revision == 0)
        return {{"exists", false}, {"revision", QJsonValue::Null}, {"updatedAt", QJsonValue::Null}, {"ciphertextBytes", 0}};
    const QByteArray ciphertext = QJsonDocument::fromJson(vault.envelope).object().value("vaultCiphertext").toString().toLatin1();
    return {{"exists", true},
            {"revision", vault.revision},
            {"updatedAt", now + vault.revision},
            {"ciphertextBytes", QByteArray::fromBase64(ciphertext, QByteArray::Base64UrlEncoding).size()}};
}

LoopbackHttpsServer::Answer FakeCorvathService::putVault(const LoopbackHttpsServer::Request &request)
{
    StoredVault &vault = vaults[userId];
    const QByteArray key = request.header("Idempotency-Key");
    if (const auto earlier = vault.answered.constFind(key); earlier != vault.answered.constEnd()) {
        if (earlier->first != request.body)
            return problem(422, "IDEMPOTENCY_KEY_REUSED", "This key came with another body.");
        return earlier->second;
    }
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    const QJsonValue base = body.value("baseRevision");
    const bool current = vault.revision == 0 ? base.isUndefined() : base.toInteger(-1) == vault.revision;
    if (!current)
        return problem(409, "SYNC_CONFLICT", "The vault changed on the server.");
    ++vault.revision;
    vault.envelope = request.body;
    const QJsonObject meta = vaultMeta(vault);
    const QByteArray answer =
        json({{"revision", vault.revision}, {"updatedAt", meta.value("updatedAt")}, {"ciphertextBytes", meta.value("ciphertextBytes")}});
    vault.answered.insert(key, {request.body, answer});
    if (std::exchange(m_cutNextVaultWrite, false))
        return LoopbackHttpsServer::Answer::dropMidBody(answer);
    return answer;
}

bool FakeCorvathService::authorised(const LoopbackHttpsServer::Request &request) const
{
    return request.header("Authorization") == "Bearer " + accessToken.toUtf8();
}

} // namespace tavrix::test
