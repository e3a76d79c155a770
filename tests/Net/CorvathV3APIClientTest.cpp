#include "DAVev/Core/L10n.h"
#include "DAVev/Net/CorvathV3APIClient.h"
#include "DAVev/Net/CorvathV3Configuration.h"
#include "DAVev/Net/StrictV3Container.h"
#include "Platform/Net/HttpClient.h"
#include "Platform/Runtime/CancellationToken.h"
#include "tests/Support/ChosenLanguage.h"
#include "tests/Support/FakeAuthorizationSource.h"
#include "tests/Support/FakeCorvathService.h"
#include "tests/Support/FakeHttpTransport.h"
#include "tests/Support/LoopbackHttpsServer.h"
#include "tests/Support/ManualScheduler.h"
#include "tests/Support/QtPrinters.h"
#include "tests/Support/WaitForTask.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace tavrix;
using test::FakeAuthorizationSource;
using test::FakeCorvathService;
using test::FakeHttpTransport;
using test::LoopbackHttpsServer;
using test::ManualScheduler;

namespace {

struct Echo {
    QString value;
    static Echo fromJson(const JsonReader &reader) { return {strictV3Container(reader, {"value"}).string("value")}; }
};

platform::HttpResult answer(int status, QByteArray type, QByteArray body)
{
    return platform::HttpResponse{status, {{"Content-Type", type}}, std::move(body), {}};
}

QByteArray problemBody(int status, const char *code, const char *detail = "Try again", const char *requestId = "req-1")
{
    return QByteArray(R"({"type":"https://melnor.me/problems/x","title":"Problem","status":)") + QByteArray::number(status)
        + R"(,"code":")" + code + R"(","detail":")" + detail + R"(","requestId":")" + requestId + "\"}";
}

platform::HttpResult problem(int status, const char *code, const char *detail = "Try again", const char *requestId = "req-1")
{
    return answer(status, "application/problem+json", problemBody(status, code, detail, requestId));
}

const platform::HttpResult ok = answer(200, "application/json", R"({"value":"fine"})");

template <typename Result>
std::optional<CorvathV3APIError> apiFailureOf(QCoro::Task<Result> task)
{
    return test::failureOf<CorvathV3APIError>(std::move(task));
}

struct ApiFixture {
    FakeAuthorizationSource sessions;
    FakeHttpTransport http;
    CorvathV3APIClient client{QUrl("https://api.melnor.me"), sessions, http};

    QByteArray header(std::size_t request, const QByteArray &name) const
    {
        for (const auto &[key, value] : http.requests().at(request).headers) {
            if (key == name)
                return value;
        }
        return {};
    }
    QList<QByteArray> headerNames(std::size_t request) const
    {
        QList<QByteArray> names;
        for (const auto &pair : http.requests().at(request).headers)
            names << pair.first;
        return names;
    }
};

} // namespace

TEST(CorvathV3APIClient, SendsTheFixedHeadersInOrderAndAuthorisesWithTheCurrentContext)
{
    ApiFixture f;
    f.http.setHandler([](const auto &) { return ok; });
    EXPECT_EQ(test::waitFor(f.client.get<Echo>("/api/v3//tavrix/me/")).value, "fine");
    EXPECT_EQ(test::waitFor(f.client.put<Echo>("api/v3/tavrix/favorites", {{"a", "x/y"}}, QString("vaskor:0f8fad5b-d9cb-469f-a165-70867728950e"))).value, "fine");

    ASSERT_EQ(f.http.requests().size(), 2u);
    EXPECT_EQ(f.http.requests()[0].url, QUrl("https://api.melnor.me/api/v3/tavrix/me"));
    EXPECT_EQ(f.http.requests()[0].timeoutSeconds, 20);
    EXPECT_EQ(f.headerNames(0), (QList<QByteArray>{"Accept", "Accept-Language", "Cache-Control", "Authorization"}));
    EXPECT_EQ(f.header(0, "Authorization"), "Bearer " + f.sessions.current.accessToken.toUtf8());
    EXPECT_EQ(f.header(0, "Cache-Control"), "no-store");
    EXPECT_EQ(f.headerNames(1), (QList<QByteArray>{"Accept", "Accept-Language", "Cache-Control", "Authorization",
                                                   "Idempotency-Key", "Content-Type"}));
    EXPECT_EQ(f.http.requests()[1].method, "PUT");
    EXPECT_EQ(f.http.requests()[1].body, R"({"a":"x\/y"})");
    EXPECT_EQ(f.sessions.calls, (QStringList{"current 60", "current 60"}));
}

TEST(CorvathV3APIClient, AsksForChineseOnlyInEitherChineseInterface)
{
    const std::pair<const char *, QByteArray> cases[] = {{"zh-Hans", "zh"}, {"zh-Hant", "zh"}, {"ja", "en"}, {"en", "en"}};
    for (const auto &[code, expected] : cases) {
        test::ChosenLanguage language(code);
        ApiFixture f;
        f.http.setHandler([](const auto &) { return ok; });
        test::waitFor(f.client.get<Echo>("x"));
        EXPECT_EQ(f.header(0, "Accept-Language"), expected) << code;
    }
}

TEST(CorvathV3APIClient, PublicGetNeverAuthorisesNorRetries)
{
    ApiFixture f;
    f.http.setHandler([](const auto &) { return problem(401, "TOKEN_EXPIRED"); });
    const auto error = apiFailureOf(f.client.publicGet<Echo>("/api/v3/public"));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->status(), 401);
    EXPECT_EQ(f.http.requests().size(), 1u);
    EXPECT_FALSE(f.headerNames(0).contains("Authorization"));
    EXPECT_TRUE(f.sessions.calls.isEmpty());
}

TEST(CorvathV3APIClient, A401WithAProblemDocumentRenewsOnceAndResendsTheSameRequest)
{
    ApiFixture f;
    int count = 0;
    f.http.setHandler([&](const auto &) { return ++count == 1 ? problem(401, "TOKEN_EXPIRED") : ok; });
    EXPECT_EQ(test::waitFor(f.client.post<Echo>("/api/v3/x", {{"n", 1}}, "0123456789abcdef")).value, "fine");
    ASSERT_EQ(f.http.requests().size(), 2u);
    EXPECT_EQ(f.header(1, "Authorization"), "Bearer " + f.sessions.renewed.accessToken.toUtf8());
    EXPECT_EQ(f.http.requests()[1].body, f.http.requests()[0].body);
    EXPECT_EQ(f.header(1, "Idempotency-Key"), "0123456789abcdef");
    EXPECT_EQ(f.sessions.calls, (QStringList{"current 60", "renew " + QString(43, 'a')}));
}

TEST(CorvathV3APIClient, ASecond401IsRaisedWithTheSecondDocument)
{
    ApiFixture f;
    int count = 0;
    f.http.setHandler([&](const auto &) { return ++count == 1 ? problem(401, "TOKEN_EXPIRED") : problem(401, "REVOKED", "Signed out", "req-2"); });
    EXPECT_EQ(apiFailureOf(f.client.get<Echo>("x")), CorvathV3APIError::http(401, "REVOKED", "Signed out", "req-2"));
    EXPECT_EQ(f.http.requests().size(), 2u);
}

TEST(CorvathV3APIClient, OnlyA401WithAValid401DocumentIsRetried)
{
    const platform::HttpResult cases[] = {
        answer(401, "application/problem+json", ""),
        answer(401, "text/plain", "expired"),
        answer(401, "application/json", problemBody(401, "TOKEN_EXPIRED")),
        answer(401, "application/problem+json", problemBody(403, "FORBIDDEN")),
    };
    for (const auto &result : cases) {
        ApiFixture f;
        f.http.setHandler([&](const auto &) { return result; });
        EXPECT_EQ(apiFailureOf(f.client.get<Echo>("x")), CorvathV3APIError::invalidResponse());
        EXPECT_EQ(f.http.requests().size(), 1u);
    }
    ApiFixture forbidden;
    forbidden.http.setHandler([](const auto &) { return problem(403, "FORBIDDEN"); });
    EXPECT_EQ(apiFailureOf(forbidden.client.get<Echo>("x"))->status(), 403);
    EXPECT_EQ(forbidden.http.requests().size(), 1u);
}

TEST(CorvathV3APIClient, RefusedIdempotencyKeysSendNothing)
{
    const QString refused[] = {QString(15, 'k'), QString(129, 'k'), "0123456789 abcdef", QString::fromUtf8("0123456789abcdeé")};
    for (const QString &key : refused) {
        ApiFixture f;
        EXPECT_EQ(apiFailureOf(f.client.put<Echo>("x", {}, key)), CorvathV3APIError::invalidResponse()) << key.toStdString();
        EXPECT_TRUE(f.http.requests().empty());
        EXPECT_TRUE(f.sessions.calls.isEmpty());
    }
    for (const QString &key : {QString(16, '!'), QString(128, '~'), QString("vaskor:0f8fad5b-d9cb-469f-a165-70867728950e")})
        EXPECT_TRUE(CorvathV3APIClient::validIdempotencyKey(key)) << key.toStdString();
}

TEST(CorvathV3APIClient, OnlyA200JSONAnswerThatDecodesIsASuccess)
{
    EXPECT_TRUE(std::holds_alternative<platform::HttpResponse>(ok));
    const std::pair<platform::HttpResult, bool> cases[] = {
        {answer(200, "Application/JSON; charset=utf-8", R"({"value":"v"})"), true},
        {platform::HttpResponse{200, {}, R"({"value":"v"})", {}}, false},
        {answer(200, "text/json", R"({"value":"v"})"), false},
        {answer(201, "application/json", R"({"value":"v"})"), false},
        {answer(204, "application/json", ""), false},
        {answer(200, "application/json", R"({"value":"v","extra":1})"), false},
        {answer(200, "application/json", R"({"value":"v")"), false},
        {answer(200, "application/json", R"([1,2])"), false},
    };
    for (const auto &[result, accepted] : cases) {
        ApiFixture f;
        f.http.setHandler([&](const auto &) { return result; });
        const auto error = apiFailureOf(f.client.get<Echo>("x"));
        EXPECT_EQ(!error, accepted);
        if (error) {
            EXPECT_EQ(*error, CorvathV3APIError::invalidResponse());
        }
    }
}

TEST(CorvathV3APIClient, ProblemDocumentsMustKeepEverySixRules)
{
    const auto document = [](const char *replace, const char *with) {
        return QByteArray(R"({"type":"urn:x","title":"T","status":409,"code":"SYNC_CONFLICT","detail":"  Changed elsewhere ","requestId":"r-9"})")
            .replace(replace, with);
    };
    const std::pair<QByteArray, bool> cases[] = {
        {document("", ""), true},
        {document("\"status\":409", "\"status\":410"), false},
        {document("SYNC_CONFLICT", "Sync_conflict"), false},
        {document("SYNC_CONFLICT", "SYNC-CONFLICT"), false},
        {document("\"T\"", "\" \\n \""), false},
        {document("\"r-9\"", "\"\""), false},
        {document("\"urn:x\"", "\"\""), false},
        {document("\"urn:x\"", "\"no scheme\""), false},
        {document("\"r-9\"", "\"r-9\",\"extra\":1"), false},
        {document("\"status\":409", "\"status\":409.0"), false},
    };
    for (const auto &[body, valid] : cases) {
        const auto error = CorvathV3APIClient::problem(platform::HttpResponse{409, {{"Content-Type", "application/problem+json"}}, body, {}});
        const CorvathV3APIError expected = valid ? CorvathV3APIError::http(409, "SYNC_CONFLICT", "  Changed elsewhere ", "r-9")
                                                 : CorvathV3APIError::invalidResponse();
        EXPECT_EQ(error, expected) << body.toStdString();
    }
}

TEST(CorvathV3APIClient, MapsTheSourcesFailures)
{
    ApiFixture f;
    f.sessions.failure = FakeAuthorizationSource::signInRequired();
    EXPECT_EQ(apiFailureOf(f.client.get<Echo>("x")), CorvathV3APIError::http(401, "AUTH_REQUIRED", "Please sign in again.", "native-auth"));
    EXPECT_TRUE(f.http.requests().empty());

    const auto mapped = [](const CorvathNativeAuthV3Error &error) {
        return CorvathV3APIClient::map(std::make_exception_ptr(error));
    };
    EXPECT_EQ(mapped(CorvathNativeAuthV3Error::network("offline")), CorvathV3APIError::network("offline"));
    EXPECT_EQ(mapped(CorvathNativeAuthV3Error::invalidServerResponse()), CorvathV3APIError::invalidResponse());
    EXPECT_EQ(CorvathV3APIClient::map(std::make_exception_ptr(std::runtime_error("x"))), CorvathV3APIError::invalidResponse());
}

TEST(CorvathV3APIClient, AGivenContextOfAnOldGenerationIsRefusedBeforeSending)
{
    ApiFixture f;
    f.http.setHandler([](const auto &) { return ok; });
    AuthorizationContext old = f.sessions.current;
    old.generation = QUuid::createUuid();
    EXPECT_EQ(apiFailureOf(f.client.get<Echo>("x", old))->code(), "AUTH_REQUIRED");
    EXPECT_TRUE(f.http.requests().empty());
    EXPECT_EQ(test::waitFor(f.client.get<Echo>("x", f.sessions.current)).value, "fine");
    EXPECT_EQ(f.sessions.calls.first(), "confirm " + QString(43, 'a'));
}

TEST(CorvathV3APIClient, ConstructionNeedsACanonicalOriginOfTheSourcesEnvironment)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    FakeAuthorizationSource production;
    FakeAuthorizationSource staging("6f17ce23c63551905c93");
    FakeHttpTransport http;
    EXPECT_DEATH(CorvathV3APIClient(QUrl("http://api.melnor.me"), production, http), "canonical");
    EXPECT_DEATH(CorvathV3APIClient(QUrl("https://staging.example.com"), production, http), "different environments");
    EXPECT_EQ(CorvathV3APIClient(QUrl("https://Staging.example.com:443/"), staging, http).baseURL(), QUrl("https://staging.example.com"));
}

// The client over the real transport against a local HTTPS server.
struct OverTLS {
    QCoro::Task<Echo> start() { return client.get<Echo>("/api/v3/tavrix/me"); }

    ManualScheduler scheduler;
    LoopbackHttpsServer server;
    platform::HttpClient http{scheduler, {server.authority()}};
    FakeAuthorizationSource sessions{CorvathV3Configuration::storageNamespace(server.url(""))};
    CorvathV3APIClient client{server.url(""), sessions, http};
};

class CorvathV3APIClientOverTLS : public ::testing::Test, protected OverTLS {};

TEST(CorvathV3APIClientOverTLSTable, EachServerFailureEndsAsOneError)
{
    using Answer = LoopbackHttpsServer::Answer;
    const QByteArray json = LoopbackHttpsServer::typed(200, "application/json", R"({"value":"a long enough value"})");
    const CorvathV3APIError network = CorvathV3APIError::network(L("error.net.generic"));
    struct Case {
        const char *what;
        Answer answer;
        CorvathV3APIError error;
        int requests = 1;
    };
    const Case cases[] = {
        {"closes without answering", Answer::drop(), network},
        {"closes mid-body", Answer::dropMidBody(json), network},
        {"HTML 500", LoopbackHttpsServer::typed(500, "text/html", "<h1>oops</h1>"), CorvathV3APIError::invalidResponse()},
        {"503 document", LoopbackHttpsServer::typed(503, "application/problem+json", problemBody(503, "MAINTENANCE", "Back soon", "r-503")),
         CorvathV3APIError::http(503, "MAINTENANCE", "Back soon", "r-503")},
        {"409 document", LoopbackHttpsServer::typed(409, "application/problem+json", problemBody(409, "SYNC_CONFLICT", "Changed", "r-409")),
         CorvathV3APIError::http(409, "SYNC_CONFLICT", "Changed", "r-409")},
        {"malformed JSON", LoopbackHttpsServer::typed(200, "application/json", "{\"value\":"), CorvathV3APIError::invalidResponse()},
        {"truncated JSON", LoopbackHttpsServer::typed(200, "application/json", R"({"value":"a long enough value")"),
         CorvathV3APIError::invalidResponse()},
        {"redirect", LoopbackHttpsServer::response(302, "", "Location: /api/v3/elsewhere\r\n"), CorvathV3APIError::invalidResponse()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        OverTLS f;
        f.server.setHandler([&](const auto &) { return c.answer; });
        EXPECT_EQ(apiFailureOf(f.start()), c.error);
        EXPECT_EQ(f.server.requestCount(), c.requests);
        for (const auto &request : f.server.requests())
            EXPECT_EQ(request.target, "/api/v3/tavrix/me");
    }
}

TEST(CorvathV3APIClientAgainstTheService, RenewsAnExpiredTokenOnceThenReadsAndWritesTheAccount)
{
    OverTLS f;
    test::FakeCorvathService service(f.server);
    f.sessions.current.accessToken = service.accessToken;
    service.expireAccessToken();
    f.sessions.renewed.accessToken = service.accessToken;
    CorvathV3APIClient::Call me;
    me.path = "/api/v3/tavrix/me";
    EXPECT_EQ(test::waitFor(f.client.send(me))["user"]["userId"], "u-1");
    EXPECT_EQ(f.server.requestCount(), 2);

    CorvathV3APIClient::Call put{"PUT", "api/v3/tavrix/favorites", nlohmann::json{{"favorites", nlohmann::json::array()}, {"groups", {"work"}}},
                                 {}, {}, {}};
    EXPECT_EQ(test::waitFor(f.client.send(put))["groups"], nlohmann::json({"work"}));
    EXPECT_EQ(f.server.requests().last().header("Content-Type"), "application/json");

    service.injectFault("/api/v3/tavrix/favorites", FakeCorvathService::problem(503, "MAINTENANCE", "Back soon"));
    EXPECT_EQ(apiFailureOf(f.client.send(put))->status(), 503);
    EXPECT_EQ(test::waitFor(f.client.send(put))["total"], 0) << "a fault stands in for one answer only";
}

TEST_F(CorvathV3APIClientOverTLS, AServerThatNeverAnswersTimesOutAfterTwentyVirtualSeconds)
{
    server.script("/api/v3/tavrix/me", {LoopbackHttpsServer::Answer::hang()});
    QCoro::Task<Echo> task = start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requestCount() == 1; }));
    scheduler.advance(19);
    EXPECT_FALSE(task.isReady());
    scheduler.advance(1);
    EXPECT_EQ(apiFailureOf(std::move(task)), CorvathV3APIError::network(L("error.net.generic")));
}

TEST_F(CorvathV3APIClientOverTLS, ACancelledRequestEndsAtOnceAsANetworkFailure)
{
    server.script("/api/v3/tavrix/me", {LoopbackHttpsServer::Answer::hang()});
    CorvathV3APIClient::Call call{"GET", "/api/v3/tavrix/me", {}, {}, {}, std::make_shared<platform::CancellationToken>()};
    QCoro::Task<nlohmann::json> task = client.send(call);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requestCount() == 1; }));
    call.cancellation->cancel();
    EXPECT_EQ(apiFailureOf(std::move(task))->kind(), CorvathV3APIError::Kind::network);
}

TEST(CorvathV3APIClientOverUntrustedTLS, AnUntrustedCertificateIsANetworkFailureWithNothingReceived)
{
    ManualScheduler scheduler;
    LoopbackHttpsServer server([](const auto &) { return LoopbackHttpsServer::typed(200, "application/json", R"({"value":"v"})"); });
    platform::HttpClient http(scheduler);
    FakeAuthorizationSource sessions(CorvathV3Configuration::storageNamespace(server.url("")));
    CorvathV3APIClient client(server.url(""), sessions, http);
    EXPECT_EQ(apiFailureOf(client.get<Echo>("x"))->kind(), CorvathV3APIError::Kind::network);
    EXPECT_EQ(server.requestCount(), 0);
}
