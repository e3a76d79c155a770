#include "DAVev/Core/L10n.h"
#include "DAVev/Net/CorvathNativeAuthV3Client.h"
#include "DAVev/Net/CorvathV3Configuration.h"
#include "Platform/Net/HttpClient.h"
#include "Platform/Runtime/CancellationToken.h"
#include "tests/Support/FakeCorvathService.h"
#include "tests/Support/FakeHttpTransport.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/LoopbackHttpsServer.h"
#include "tests/Support/ManualScheduler.h"
#include "tests/Support/QtPrinters.h"
#include "tests/Support/WaitForTask.h"

#include <QTest>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace tavrix;
using test::FakeCorvathService;
using test::LoopbackHttpsServer;
using Error = CorvathNativeAuthV3Error;

namespace {

constexpr qint64 clockNow = 1'700'000'000;
const QString verifier = QStringLiteral("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk");
const QString state = QString(40, 'S') + QStringLiteral("_-9");
const QString code = QString(43, 'c');

template <typename T>
std::optional<Error> authFailureOf(QCoro::Task<T> task)
{
    return test::failureOf<Error>(std::move(task));
}

QByteArray authProblemBody(int status, const char *code, const char *detail)
{
    return QByteArray(R"({"type":"https://melnor.me/problems/x","title":"Problem","status":)") + QByteArray::number(status)
        + R"(,"code":")" + code + R"(","detail":")" + detail + R"(","requestId":"req-1"})";
}

platform::HttpResult authAnswer(int status, QByteArray type, QByteArray body)
{
    return platform::HttpResponse{status, {{"Content-Type", type}}, std::move(body), {}};
}

QByteArray tokenAnswer(const QString &replace = {}, const QString &with = {})
{
    QString body = QStringLiteral(R"({"tokenType":"Bearer","accessToken":"%1","expiresIn":3600,"refreshToken":"%2",)"
                                  R"("refreshExpiresIn":86400,"clientId":"tavrix","audience":"tavrix","identityType":"user"})")
                       .arg(QString(43, 'a'), QString(43, 'r'));
    if (!replace.isEmpty())
        body.replace(replace, with);
    return body.toUtf8();
}

QByteArray identityAnswer(qint64 issuedAt, qint64 expiresAt)
{
    return QStringLiteral(R"({"user":{"userId":"u-1","email":"ann@example.com","displayName":"","emailVerified":true,)"
                          R"("status":"active","providers":[],"hasPassword":false},)"
                          R"("token":{"clientId":"tavrix","audience":"tavrix","issuedAt":%1,"expiresAt":%2}})")
        .arg(issuedAt)
        .arg(expiresAt)
        .toUtf8();
}

// The client over a scripted transport, answering by path.
struct Scripted {
    test::FakeHttpTransport http;
    CorvathNativeAuthV3Client client{QUrl("https://api.melnor.me"), http, [] { return clockNow; }};
    QMap<QString, platform::HttpResult> answers;

    Scripted()
    {
        http.setHandler([this](const platform::HttpRequest &request) {
            return answers.value(request.url.path(), authAnswer(404, "text/plain", "none"));
        });
    }
    CorvathNativeAuthorizationFlowV3 flow() const { return client.authorizationFlow(verifier, state, std::nullopt); }
    QCoro::Task<CorvathNativeSessionV3> exchange(const QString &callback) const { return client.exchange(flow(), callback); }
    QString callback() const { return CorvathNativeAuthV3Client::redirectURI + "?code=" + code + "&state=" + state; }
    QStringList paths() const
    {
        QStringList out;
        for (const auto &request : http.requests())
            out << request.url.path();
        return out;
    }
};

CorvathNativeSessionV3 signedInSession()
{
    return {3, "user", QString(43, 'a'), clockNow + 600, QString(43, 'r'), clockNow + 86400, "tavrix", "tavrix", "production",
            {"u-1", "ann@example.com", QString("Ann")}};
}

// The client over the real transport against the test service.
struct AgainstTheService {
    test::ManualScheduler scheduler{double(clockNow)};
    LoopbackHttpsServer server;
    FakeCorvathService service{server};
    platform::HttpClient http{scheduler, {server.authority()}};
    CorvathNativeAuthV3Client client{server.url(""), http, [this] { return qint64(scheduler.now()); }};

    QCoro::Task<CorvathNativeSessionV3> login() const { return client.login(service.email, service.password); }
    QStringList paths() const
    {
        QStringList out;
        for (const auto &request : server.requests())
            out << QString::fromLatin1(request.method + ' ' + request.path());
        return out;
    }
    CorvathNativeSessionV3 sessionOfTheService() const
    {
        CorvathNativeSessionV3 session = signedInSession();
        session.environment = client.environmentID();
        session.accessToken = service.accessToken;
        session.refreshToken = service.refreshToken;
        return session;
    }
};

} // namespace

TEST(CorvathNativeAuthV3Client, TheCallbackRulesApplyInOrderAndSendNothingWhenTheyFail)
{
    const QString base = CorvathNativeAuthV3Client::redirectURI;
    const QString other = QString(43, 'o');
    const std::pair<QString, Error> cases[] = {
        {"ME.melnor.tavrix:/oauth2redirect/corvath?code=" + code + "&state=" + state, Error::invalidAuthorizationResponse()},
        {"me.melnor.tavrix://host/oauth2redirect/corvath?code=" + code + "&state=" + state, Error::invalidAuthorizationResponse()},
        {"me.melnor.tavrix:///oauth2redirect/corvath?code=" + code + "&state=" + state, Error::invalidAuthorizationResponse()},
        {base + "?code=" + code + "&state=" + state + "#top", Error::invalidAuthorizationResponse()},
        {base + "?code=" + code + "&state=" + state + "#", Error::invalidAuthorizationResponse()},
        {"me.melnor.tavrix:/oauth2redirect/other?code=" + code + "&state=" + state, Error::invalidAuthorizationResponse()},
        {base + "?code=" + code + "&state=" + state + "&state=" + state, Error::invalidAuthorizationResponse()},
        {base + "?code=" + code + "&state=" + state + "&scope=x", Error::invalidAuthorizationResponse()},
        {base + "?", Error::invalidAuthorizationResponse()},
        {base, Error::invalidAuthorizationResponse()},
        {base + "?error=access_denied&state=" + state, Error::accessDenied()},
        {base + "?error=access_denied&state=" + other, Error::stateMismatch()},
        {base + "?error=access_denied", Error::invalidAuthorizationResponse()},
        {base + "?error=server_error&state=" + state, Error::invalidAuthorizationResponse()},
        {base + "?error=access_denied&state=" + state + "&code=" + code, Error::invalidAuthorizationResponse()},
        {base + "?error=&state=" + state, Error::invalidAuthorizationResponse()},
        {base + "?code=" + code + "&state=" + other, Error::stateMismatch()},
        {base + "?code=" + code + "&state=" + state.left(42), Error::invalidAuthorizationResponse()},
        {base + "?code=" + code.left(42) + "&state=" + state, Error::invalidAuthorizationResponse()},
        {base + "?state=" + state, Error::invalidAuthorizationResponse()},
    };
    for (const auto &[callback, expected] : cases) {
        Scripted f;
        EXPECT_EQ(authFailureOf(f.exchange(callback)), expected) << callback.toStdString();
        EXPECT_TRUE(f.http.requests().empty()) << callback.toStdString();
    }
    Scripted f;
    EXPECT_EQ(CorvathNativeAuthV3Client::authorizationCode(f.flow(), f.callback()), code);
    EXPECT_EQ(CorvathNativeAuthV3Client::authorizationCode(f.flow(), base + "?state=" + state + "&code=" + code), code);
}

TEST(CorvathNativeAuthV3Client, TheOwnPageCarriesTheProofKeyAndAProviderPageCarriesItAsOneReturnPath)
{
    EXPECT_EQ(CorvathNativeAuthV3Client::codeChallenge(verifier), "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
    Scripted f;
    const CorvathNativeAuthorizationFlowV3 own = f.flow();
    EXPECT_EQ(own.authorizationURL.path(), "/auth/native");
    EXPECT_EQ(own.authorizationURL.host(), "api.melnor.me");
    const QList<QPair<QString, QString>> items = QUrlQuery(own.authorizationURL).queryItems(QUrl::FullyDecoded);
    const QList<QPair<QString, QString>> expected{{"client_id", "tavrix"},
                                                  {"redirect_uri", "me.melnor.tavrix:/oauth2redirect/corvath"},
                                                  {"code_challenge", "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"},
                                                  {"code_challenge_method", "S256"},
                                                  {"state", state}};
    EXPECT_EQ(items, expected);
    EXPECT_EQ(own.verifier, verifier);
    EXPECT_EQ(own.callbackScheme, "me.melnor.tavrix");

    const CorvathNativeAuthorizationFlowV3 github = f.client.authorizationFlow(verifier, state, CorvathOAuthProviderV3::github);
    EXPECT_EQ(github.authorizationURL.path(), "/api/v3/auth/oauth/github/authorize");
    const QUrlQuery query(github.authorizationURL);
    ASSERT_EQ(query.queryItems().size(), 1);
    const QString returnPath = query.queryItemValue("returnPath", QUrl::FullyDecoded);
    EXPECT_EQ(returnPath, "/auth/native?" + own.authorizationURL.query(QUrl::FullyEncoded));
    EXPECT_EQ(QUrlQuery(QUrl(returnPath)).queryItems(QUrl::FullyDecoded), expected);

    EXPECT_THROW(f.client.authorizationFlow(verifier.left(42), state, std::nullopt), Error);
    EXPECT_THROW(f.client.authorizationFlow(verifier + "+", state, std::nullopt), Error);
    EXPECT_THROW(f.client.authorizationFlow(verifier, state + "x", std::nullopt), Error);
    EXPECT_NO_THROW(f.client.authorizationFlow(QString(128, '~'), state, std::nullopt));
    const CorvathNativeAuthorizationFlowV3 fresh = f.client.makeAuthorizationFlow(CorvathOAuthProviderV3::apple);
    EXPECT_NE(fresh.state, f.client.makeAuthorizationFlow(std::nullopt).state);
    EXPECT_EQ(fresh.verifier.size(), 43);
}

TEST(CorvathNativeAuthV3Client, ATokenOrIdentityThatBreaksARuleIsAnUnusableAnswer)
{
    struct Case {
        const char *what;
        QByteArray token;
        QByteArray identity;
        bool accepted;
    };
    const Case cases[] = {
        {"as issued", tokenAnswer(), identityAnswer(clockNow, clockNow + 60), true},
        {"token type in lower case", tokenAnswer("\"Bearer\"", "\"bearer\""), identityAnswer(clockNow, clockNow + 60), false},
        {"no lifetime", tokenAnswer("\"expiresIn\":3600", "\"expiresIn\":0"), identityAnswer(clockNow, clockNow + 60), false},
        {"no refresh lifetime", tokenAnswer("86400", "0"), identityAnswer(clockNow, clockNow + 60), false},
        {"a 42-character token", tokenAnswer(QString(43, 'a'), QString(42, 'a')), identityAnswer(clockNow, clockNow + 60), false},
        {"another audience", tokenAnswer("\"audience\":\"tavrix\"", "\"audience\":\"vaskor\""), identityAnswer(clockNow, clockNow + 60), false},
        {"a service identity", tokenAnswer("\"user\"", "\"service\""), identityAnswer(clockNow, clockNow + 60), false},
        {"an extra member", tokenAnswer("\"identityType\"", "\"scope\":\"x\",\"identityType\""), identityAnswer(clockNow, clockNow + 60), false},
        {"issued 300 s ahead", tokenAnswer(), identityAnswer(clockNow + 300, clockNow + 900), true},
        {"issued 301 s ahead", tokenAnswer(), identityAnswer(clockNow + 301, clockNow + 900), false},
        {"ends now", tokenAnswer(), identityAnswer(clockNow - 60, clockNow), false},
        {"issued at 0", tokenAnswer(), identityAnswer(0, clockNow + 60), false},
    };
    for (const Case &c : cases) {
        Scripted f;
        f.answers["/api/v3/auth/native/token"] = authAnswer(200, "application/json", c.token);
        f.answers["/api/v3/auth/native/me"] = authAnswer(200, "application/json", c.identity);
        const auto error = authFailureOf(f.exchange(f.callback()));
        EXPECT_EQ(error, c.accepted ? std::nullopt : std::optional(Error::invalidServerResponse())) << c.what;
    }
}

TEST(CorvathNativeAuthV3Client, AnExchangeBuildsTheSessionFromTheTokenAndTheIdentity)
{
    Scripted f;
    f.answers["/api/v3/auth/native/token"] = authAnswer(200, "application/json", tokenAnswer());
    f.answers["/api/v3/auth/native/me"] = authAnswer(200, "application/json", identityAnswer(clockNow, clockNow + 60));
    const CorvathNativeSessionV3 session = test::waitFor(f.exchange(f.callback()));
    EXPECT_EQ(session, (CorvathNativeSessionV3{3, "user", QString(43, 'a'), clockNow + 3600, QString(43, 'r'), clockNow + 86400,
                                               "tavrix", "tavrix", "production", {"u-1", "ann@example.com", QString("")}}));
    ASSERT_EQ(f.paths(), (QStringList{"/api/v3/auth/native/token", "/api/v3/auth/native/me"}));
    const auto &token = f.http.requests().at(0);
    EXPECT_EQ(token.timeoutSeconds, 12);
    EXPECT_EQ(nlohmann::json::parse(token.body.toStdString()),
              nlohmann::json({{"grantType", "authorization_code"}, {"clientId", "tavrix"},
                              {"redirectUri", "me.melnor.tavrix:/oauth2redirect/corvath"}, {"code", code.toStdString()},
                              {"codeVerifier", verifier.toStdString()}}));
    EXPECT_EQ(f.http.requests().at(1).headers.last(), qMakePair(QByteArray("Authorization"), "Bearer " + QByteArray(43, 'a')));
}

TEST(CorvathNativeAuthV3Client, ARefreshSendsOnlyTheRefreshTokenAndKeepsTheUser)
{
    Scripted f;
    f.answers["/api/v3/auth/native/token"] = authAnswer(200, "application/json", tokenAnswer());
    CorvathNativeSessionV3 old = signedInSession();
    old.refreshToken = QString(43, 'o');
    const CorvathNativeSessionV3 renewed = test::waitFor(f.client.refresh(old));
    EXPECT_EQ(renewed.user, old.user);
    EXPECT_EQ(renewed.accessExpiresAt, clockNow + 3600);
    EXPECT_EQ(nlohmann::json::parse(f.http.requests().at(0).body.toStdString()),
              nlohmann::json({{"grantType", "refresh_token"}, {"clientId", "tavrix"}, {"refreshToken", QByteArray(43, 'o').toStdString()}}));

    CorvathNativeSessionV3 elsewhere = old;
    elsewhere.environment = "0123456789abcdef0123";
    EXPECT_EQ(authFailureOf(f.client.refresh(elsewhere)), Error::invalidServerResponse());
    EXPECT_EQ(authFailureOf(f.client.revoke(elsewhere)), Error::invalidServerResponse());
    EXPECT_EQ(f.http.requests().size(), 1u);
}

TEST(CorvathNativeAuthV3Client, RevokeAndLogoutAcceptOnlyAnEmpty204)
{
    const std::pair<platform::HttpResult, std::optional<Error>> cases[] = {
        {platform::HttpResponse{204, {}, {}, {}}, std::nullopt},
        {platform::HttpResponse{200, {}, {}, {}}, Error::invalidServerResponse()},
        {platform::HttpResponse{204, {}, "{}", {}}, Error::invalidServerResponse()},
        {authAnswer(401, "application/problem+json", authProblemBody(401, "TOKEN_REVOKED", "Gone")), Error::server(401, "TOKEN_REVOKED", "Gone")},
        {authAnswer(401, "application/json", authProblemBody(401, "TOKEN_REVOKED", "Gone")), Error::invalidServerResponse()},
        {platform::HttpError{platform::HttpError::Kind::unreachable, "refused"}, Error::network(L("error.net.generic"))},
    };
    for (const auto &[result, expected] : cases) {
        Scripted f;
        f.answers["/api/v3/auth/native/revoke"] = result;
        f.answers["/api/v3/auth/native/logout"] = result;
        EXPECT_EQ(authFailureOf(f.client.revoke(signedInSession())), expected);
        EXPECT_EQ(authFailureOf(f.client.logout(signedInSession())), expected);
        ASSERT_EQ(f.http.requests().size(), 2u);
        EXPECT_EQ(nlohmann::json::parse(f.http.requests().at(0).body.toStdString()),
                  nlohmann::json({{"clientId", "tavrix"}, {"refreshToken", QByteArray(43, 'r').toStdString()}}));
        EXPECT_TRUE(f.http.requests().at(1).body.isEmpty());
        EXPECT_EQ(f.http.requests().at(1).headers.last(), qMakePair(QByteArray("Authorization"), "Bearer " + QByteArray(43, 'a')));
    }
}

TEST(CorvathNativeAuthV3ClientAgainstTheService, APasswordSignInOpensAndClosesABrowserSession)
{
    AgainstTheService f;
    const CorvathNativeSessionV3 session = test::waitFor(f.login());
    EXPECT_EQ(session.accessToken, f.service.accessToken);
    EXPECT_EQ(session.user, (CorvathNativeUserV3{"u-1", "ann@example.com", QString("Ann")}));
    EXPECT_EQ(session.environment, CorvathV3Configuration::storageNamespace(f.server.url("")));
    EXPECT_EQ(f.paths(), (QStringList{"POST /api/v3/auth/login", "POST /api/v3/auth/native/authorize", "POST /api/v3/auth/native/token",
                                      "GET /api/v3/auth/native/me", "POST /api/v3/auth/logout"}));
    const auto &requests = f.server.requests();
    const QByteArray origin = f.server.url("").toString().toUtf8();
    EXPECT_EQ(requests[0].header("Origin"), origin);
    EXPECT_EQ(requests[0].header("Cookie"), "");
    for (int index : {1, 4}) {
        EXPECT_EQ(requests[index].header("Origin"), origin);
        EXPECT_EQ(requests[index].header("Cookie"), "corvath_session_v3=" + f.service.sessionCookie.toLatin1()
                                                        + "; corvath_csrf_v3=" + f.service.csrfCookie.toLatin1());
        EXPECT_EQ(requests[index].header("X-CSRF-Token"), f.service.csrfCookie.toLatin1());
    }
    EXPECT_EQ(requests[4].body, "{}");
    EXPECT_EQ(requests[2].header("Cookie"), "") << "the token request carries no browser session";
    EXPECT_EQ(f.service.browserLogouts, 1);
}

TEST(CorvathNativeAuthV3ClientAgainstTheService, BrowserSessionCookiesMustKeepEveryRule)
{
    struct Case {
        const char *what;
        void (*breach)(FakeCorvathService &);
    };
    const Case cases[] = {
        {"session cookie not HttpOnly", [](FakeCorvathService &s) { s.sessionCookieAttributes = "Path=/; Secure"; }},
        {"no Path", [](FakeCorvathService &s) { s.csrfCookieAttributes = "Secure"; }},
        {"another Path", [](FakeCorvathService &s) { s.csrfCookieAttributes = "Path=/api; Secure"; }},
        {"not Secure", [](FakeCorvathService &s) { s.csrfCookieAttributes = "Path=/"; }},
        {"another domain", [](FakeCorvathService &s) { s.csrfCookieAttributes = "Path=/; Secure; Domain=example.com"; }},
        {"a name twice", [](FakeCorvathService &s) { s.extraSetCookies << "corvath_csrf_v3=" + FakeCorvathService::newToken().toLatin1() + "; Path=/; Secure"; }},
        {"a 42-character value", [](FakeCorvathService &s) { s.sessionCookie.chop(1); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        AgainstTheService f;
        c.breach(f.service);
        EXPECT_EQ(authFailureOf(f.login()), Error::invalidServerResponse());
        EXPECT_EQ(f.paths(), QStringList{"POST /api/v3/auth/login"}) << "no browser session, so nothing to clean up";
    }
}

TEST(CorvathNativeAuthV3ClientAgainstTheService, AFailureAfterTheBrowserSessionOpenedClosesItFirst)
{
    AgainstTheService refused;
    refused.service.injectFault("/api/v3/auth/native/authorize", FakeCorvathService::problem(503, "MAINTENANCE", "Back soon"));
    EXPECT_EQ(authFailureOf(refused.login()), Error::server(503, "MAINTENANCE", "Back soon"));
    EXPECT_EQ(refused.paths(), (QStringList{"POST /api/v3/auth/login", "POST /api/v3/auth/native/authorize", "POST /api/v3/auth/logout"}));

    AgainstTheService someoneElse;
    someoneElse.service.exchangedUserId = "u-2";
    EXPECT_EQ(authFailureOf(someoneElse.login()), Error::invalidServerResponse());
    EXPECT_EQ(someoneElse.paths().mid(4), (QStringList{"POST /api/v3/auth/native/logout", "POST /api/v3/auth/logout"}));
    EXPECT_EQ(someoneElse.service.nativeLogouts, 1);

    AgainstTheService wrongPassword;
    const auto wrong = authFailureOf(wrongPassword.client.login(wrongPassword.service.email, " " + wrongPassword.service.password));
    ASSERT_TRUE(wrong);
    EXPECT_EQ(wrong->code(), "INVALID_CREDENTIALS");
    EXPECT_EQ(wrongPassword.paths(), QStringList{"POST /api/v3/auth/login"});
}

TEST(CorvathNativeAuthV3ClientAgainstTheService, AFailedCleanupIsLoggedAndTheSignInStands)
{
    test::LogCapture log;
    AgainstTheService f;
    f.service.cleanupStatus = 200;
    EXPECT_EQ(test::waitFor(f.login()).user.userId, "u-1");
    EXPECT_EQ(log.lines(Log::Level::error), QStringList{"account: temporary login session cleanup failed"});
    for (const Log::Entry &entry : log.entries()) {
        EXPECT_FALSE(entry.message.contains(f.service.password));
        EXPECT_FALSE(entry.message.contains(f.service.csrfCookie));
    }
}

TEST(CorvathNativeAuthV3ClientAgainstTheService, ARedirectIsRefusedAndItsTargetNeverContacted)
{
    AgainstTheService f;
    f.service.injectFault("/api/v3/auth/native/revoke",
                          LoopbackHttpsServer::response(302, "", "Location: " + f.server.url("/api/v3/elsewhere").toString().toUtf8() + "\r\n"));
    const CorvathNativeSessionV3 session = f.sessionOfTheService();
    EXPECT_EQ(authFailureOf(f.client.revoke(session)), Error::invalidServerResponse());
    EXPECT_EQ(f.paths(), QStringList{"POST /api/v3/auth/native/revoke"});
    EXPECT_FALSE(f.service.revoked);
    test::waitFor(f.client.revoke(session));
    EXPECT_TRUE(f.service.revoked);
}

TEST(CorvathNativeAuthV3ClientAgainstTheService, NothingAnsweringForTwelveVirtualSecondsIsANetworkFailure)
{
    AgainstTheService f;
    f.server.script("/api/v3/auth/native/logout", {LoopbackHttpsServer::Answer::hang()});
    const CorvathNativeSessionV3 session = f.sessionOfTheService();
    QCoro::Task<void> task = f.client.logout(session);
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.server.requestCount() == 1; }));
    f.scheduler.advance(11);
    EXPECT_FALSE(task.isReady());
    f.scheduler.advance(1);
    EXPECT_EQ(authFailureOf(std::move(task)), Error::network(L("error.net.generic")));
}

TEST(CorvathNativeAuthV3ClientAgainstTheService, CancellingARefreshAbortsItsRequest)
{
    AgainstTheService f;
    f.server.script("/api/v3/auth/native/token", {LoopbackHttpsServer::Answer::hang()});
    const auto cancellation = std::make_shared<platform::CancellationToken>();
    QCoro::Task<CorvathNativeSessionV3> task = f.client.refresh(f.sessionOfTheService(), cancellation);
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.server.requestCount() == 1; }));
    cancellation->cancel();
    EXPECT_EQ(authFailureOf(std::move(task))->kind(), Error::Kind::network);
}
