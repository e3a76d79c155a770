#include "Platform/Net/HttpClient.h"
#include "Platform/Runtime/CancellationToken.h"
#include "tests/Support/LoopbackHttpsServer.h"
#include "tests/Support/ManualScheduler.h"

#include <QCoro/QCoroTask>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>

using tavrix::platform::HttpClient;
using tavrix::platform::HttpError;
using tavrix::platform::HttpRequest;
using tavrix::platform::HttpResponse;
using tavrix::platform::HttpResult;
using tavrix::platform::CancellationToken;
using tavrix::test::LoopbackHttpsServer;
using tavrix::test::ManualScheduler;

namespace {

HttpResult fetch(HttpClient &client, HttpRequest request)
{
    return QCoro::waitFor(client.send(std::move(request)));
}

// Starts `request` and, once the server has it, hands the test the running task.
struct Pending {
    explicit Pending(HttpClient &client, HttpRequest request, LoopbackHttpsServer &server)
        : task(client.send(std::move(request)))
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return server.requestCount() == 1; }));
    }
    HttpResult finish() { return QCoro::waitFor(std::move(task)); }
    QCoro::Task<HttpResult> task;
};

HttpRequest get(const QUrl &url)
{
    HttpRequest request;
    request.url = url;
    return request;
}

} // namespace

TEST(HttpClient, SendsMethodHeadersAndBodyAndReturnsTheResponse)
{
    ManualScheduler scheduler;
    LoopbackHttpsServer::Request seen;
    LoopbackHttpsServer server([&](const LoopbackHttpsServer::Request &request) {
        seen = request;
        return LoopbackHttpsServer::response(201, "created", "X-Answer: 42\r\n");
    });
    HttpClient client(scheduler, {server.authority()});
    HttpRequest request = get(server.url("/items?x=1"));
    request.method = "POST";
    request.headers = {{"Content-Type", "application/json"}};
    request.body = R"({"a":1})";

    const HttpResult result = fetch(client, request);
    ASSERT_TRUE(std::holds_alternative<HttpResponse>(result)) << std::get<HttpError>(result).message.toStdString();
    const auto &response = std::get<HttpResponse>(result);
    EXPECT_EQ(response.status, 201);
    EXPECT_EQ(response.body, "created");
    EXPECT_EQ(response.header("x-answer"), "42");
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.target, "/items?x=1");
    EXPECT_EQ(seen.body, R"({"a":1})");
    EXPECT_TRUE(seen.head.toLower().contains("content-type: application/json"));
}

TEST(HttpClient, ReturnsRedirectsAndErrorStatusesWithoutFollowing)
{
    ManualScheduler scheduler;
    LoopbackHttpsServer server([&](const LoopbackHttpsServer::Request &request) {
        if (request.target == "/moved")
            return LoopbackHttpsServer::response(302, "", "Location: /elsewhere\r\n");
        return LoopbackHttpsServer::response(404, "nope");
    });
    HttpClient client(scheduler, {server.authority()});
    const auto moved = std::get<HttpResponse>(fetch(client, get(server.url("/moved"))));
    EXPECT_EQ(moved.status, 302);
    EXPECT_EQ(moved.header("Location"), "/elsewhere");
    EXPECT_EQ(server.requestCount(), 1);
    EXPECT_EQ(std::get<HttpResponse>(fetch(client, get(server.url("/missing")))).status, 404);
}

TEST(HttpClient, NeverStoresOrSendsCookies)
{
    ManualScheduler scheduler;
    QByteArray secondHead;
    LoopbackHttpsServer server([&](const LoopbackHttpsServer::Request &request) {
        secondHead = request.head;
        return LoopbackHttpsServer::response(200, "", "Set-Cookie: session=abc; Path=/\r\n");
    });
    HttpClient client(scheduler, {server.authority()});
    fetch(client, get(server.url("/one")));
    fetch(client, get(server.url("/two")));
    EXPECT_FALSE(secondHead.toLower().contains("cookie"));
}

TEST(HttpClient, RefusesAServerItCannotVerify)
{
    ManualScheduler scheduler;
    LoopbackHttpsServer server([](const LoopbackHttpsServer::Request &) { return LoopbackHttpsServer::response(200, "x"); });
    HttpClient client(scheduler); // the test authority is not trusted
    const HttpResult result = fetch(client, get(server.url("/")));
    ASSERT_TRUE(std::holds_alternative<HttpError>(result));
    EXPECT_EQ(std::get<HttpError>(result).kind, HttpError::Kind::tlsFailure);
    EXPECT_EQ(server.requestCount(), 0);
}

TEST(HttpClient, RefusesPlainHttpBeforeConnecting)
{
    ManualScheduler scheduler;
    HttpClient client(scheduler);
    const HttpResult result = fetch(client, get(QUrl("http://127.0.0.1:9/")));
    ASSERT_TRUE(std::holds_alternative<HttpError>(result));
    EXPECT_EQ(std::get<HttpError>(result).kind, HttpError::Kind::invalidRequest);
}

TEST(HttpClient, GivesUpAfterItsTimeOutWithoutProgressInVirtualTime)
{
    ManualScheduler scheduler;
    LoopbackHttpsServer server([](const LoopbackHttpsServer::Request &) { return LoopbackHttpsServer::Answer::hang(); });
    HttpClient client(scheduler, {server.authority()});
    HttpRequest request = get(server.url("/slow"));
    request.timeoutSeconds = 20;
    Pending pending(client, request, server);
    scheduler.advance(19.9);
    EXPECT_FALSE(pending.task.isReady());
    scheduler.advance(0.1);
    const HttpResult result = pending.finish();
    ASSERT_TRUE(std::holds_alternative<HttpError>(result));
    EXPECT_EQ(std::get<HttpError>(result).kind, HttpError::Kind::timedOut);
}

TEST(HttpClient, NamesWhatWentWrongWithTheNetworkStacksNumber)
{
    LoopbackHttpsServer server([](const LoopbackHttpsServer::Request &) { return LoopbackHttpsServer::response(200, "x"); });
    ManualScheduler scheduler;
    HttpClient untrusting(scheduler);
    const auto refusedCertificate = std::get<HttpError>(fetch(untrusting, get(server.url("/"))));
    EXPECT_EQ(refusedCertificate.kind, HttpError::Kind::tlsFailure);
    EXPECT_EQ(refusedCertificate.code, QNetworkReply::SslHandshakeFailedError);

    // A port that was just free: nothing listens there.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();
    HttpClient client(scheduler);
    const auto refused = std::get<HttpError>(fetch(client, get(QUrl(QStringLiteral("https://127.0.0.1:%1/").arg(port)))));
    EXPECT_EQ(refused.kind, HttpError::Kind::unreachable) << refused.message.toStdString();
    EXPECT_EQ(refused.code, QNetworkReply::ConnectionRefusedError);
}

TEST(HttpClient, ACancelledRequestEndsAtOnce)
{
    ManualScheduler scheduler;
    LoopbackHttpsServer server([](const LoopbackHttpsServer::Request &) { return LoopbackHttpsServer::Answer::hang(); });
    HttpClient client(scheduler, {server.authority()});
    HttpRequest request = get(server.url("/slow"));
    request.cancellation = std::make_shared<CancellationToken>();
    Pending pending(client, request, server);
    request.cancellation->cancel();
    const HttpResult result = pending.finish();
    ASSERT_TRUE(std::holds_alternative<HttpError>(result));
    EXPECT_EQ(std::get<HttpError>(result).kind, HttpError::Kind::cancelled);
}

TEST(HttpClient, AConnectionClosedEarlyIsAnErrorNeverAShortAnswer)
{
    const QByteArray full = LoopbackHttpsServer::response(200, QByteArray(4000, 'x'));
    const LoopbackHttpsServer::Answer answers[] = {LoopbackHttpsServer::Answer::drop(),
                                                   LoopbackHttpsServer::Answer::dropMidBody(full)};
    for (const auto &answer : answers) {
        ManualScheduler scheduler;
        LoopbackHttpsServer server([&](const LoopbackHttpsServer::Request &) { return answer; });
        HttpClient client(scheduler, {server.authority()});
        const HttpResult result = fetch(client, get(server.url("/cut")));
        EXPECT_TRUE(std::holds_alternative<HttpError>(result)) << int(answer.kind);
    }
}

TEST(HttpClient, ARequestIsSentOnceEvenWhenItsConnectionClosesUnanswered)
{
    // Qt would take the closed connection for a stale kept-alive one and send the request again.
    for (const QByteArray method : {"GET", "POST", "PUT", "DELETE"}) {
        SCOPED_TRACE(method.toStdString());
        ManualScheduler scheduler;
        LoopbackHttpsServer server([](const LoopbackHttpsServer::Request &) { return LoopbackHttpsServer::Answer::drop(); });
        HttpClient client(scheduler, {server.authority()});
        HttpRequest request = get(server.url("/refresh"));
        request.method = method;
        if (method != "GET")
            request.body = R"({"refreshToken":"r"})";
        const HttpResult result = fetch(client, request);
        ASSERT_TRUE(std::holds_alternative<HttpError>(result));
        EXPECT_EQ(server.requestCount(), 1);
    }
}

TEST(HttpClient, ABodilessRequestSendsNoContentType)
{
    ManualScheduler scheduler;
    LoopbackHttpsServer::Request seen;
    LoopbackHttpsServer server([&](const LoopbackHttpsServer::Request &request) {
        seen = request;
        return LoopbackHttpsServer::response(200, "x");
    });
    HttpClient client(scheduler, {server.authority()});
    ASSERT_TRUE(std::holds_alternative<HttpResponse>(fetch(client, get(server.url("/plain")))));
    EXPECT_EQ(seen.method, "GET");
    EXPECT_TRUE(seen.body.isEmpty());
    EXPECT_FALSE(seen.head.toLower().contains("content-type"));
}

TEST(HttpClient, TheResponseNamesTheAddressItCameFrom)
{
    ManualScheduler scheduler;
    LoopbackHttpsServer server([](const LoopbackHttpsServer::Request &) { return LoopbackHttpsServer::response(200, "x"); });
    HttpClient client(scheduler, {server.authority()});
    const auto response = std::get<HttpResponse>(fetch(client, get(server.url("/a/b?c=1"))));
    EXPECT_EQ(response.url, server.url("/a/b?c=1"));
}

TEST(HttpClient, ABodyPastItsLimitIsCutOff)
{
    const QByteArray big(2 * 1024 * 1024, 'x');
    const QByteArray announced = LoopbackHttpsServer::response(200, big);
    const QByteArray unannounced = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + big;
    for (const QByteArray &answer : {announced, unannounced}) {
        ManualScheduler scheduler;
        LoopbackHttpsServer server([&](const LoopbackHttpsServer::Request &) { return answer; });
        HttpClient client(scheduler, {server.authority()});
        HttpRequest request = get(server.url("/big"));
        request.maxBodyBytes = 1024 * 1024;
        const HttpResult result = fetch(client, request);
        ASSERT_TRUE(std::holds_alternative<HttpError>(result));
        EXPECT_EQ(std::get<HttpError>(result).kind, HttpError::Kind::tooLarge);
    }
    ManualScheduler scheduler;
    LoopbackHttpsServer server([](const LoopbackHttpsServer::Request &) { return LoopbackHttpsServer::response(200, "small"); });
    HttpClient client(scheduler, {server.authority()});
    HttpRequest request = get(server.url("/small"));
    request.maxBodyBytes = 5;
    const HttpResult result = fetch(client, request);
    ASSERT_TRUE(std::holds_alternative<HttpResponse>(result));
    EXPECT_EQ(std::get<HttpResponse>(result).body, "small");
}

// A request that sets no limit of its own has the default one: a body announced past it is
// cut off at once.
TEST(HttpClient, EveryAnswerHasALimit)
{
    ManualScheduler scheduler;
    const QByteArray huge = "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(HttpRequest::defaultMaxBodyBytes + 1)
        + "\r\nConnection: close\r\n\r\nxx";
    LoopbackHttpsServer server([&](const LoopbackHttpsServer::Request &) { return huge; });
    HttpClient client(scheduler, {server.authority()});
    EXPECT_EQ(get(server.url("/huge")).maxBodyBytes, HttpRequest::defaultMaxBodyBytes);
    const HttpResult result = fetch(client, get(server.url("/huge")));
    ASSERT_TRUE(std::holds_alternative<HttpError>(result));
    EXPECT_EQ(std::get<HttpError>(result).kind, HttpError::Kind::tooLarge);
}
