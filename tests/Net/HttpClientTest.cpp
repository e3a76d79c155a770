#include "Platform/Net/HttpClient.h"
#include "tests/Support/LoopbackHttpsServer.h"

#include <QCoro/QCoroTask>
#include <QNetworkReply>
#include <QTcpServer>
#include <gtest/gtest.h>

using tavrix::platform::HttpClient;
using tavrix::platform::HttpError;
using tavrix::platform::HttpRequest;
using tavrix::platform::HttpResponse;
using tavrix::platform::HttpResult;
using tavrix::test::LoopbackHttpsServer;

namespace {

HttpResult fetch(HttpClient &client, HttpRequest request)
{
    return QCoro::waitFor(client.send(std::move(request)));
}

HttpRequest get(const QUrl &url)
{
    HttpRequest request;
    request.url = url;
    return request;
}

} // namespace

TEST(HttpClient, SendsMethodHeadersAndBodyAndReturnsTheResponse)
{
    LoopbackHttpsServer::Request seen;
    LoopbackHttpsServer server([&](const LoopbackHttpsServer::Request &request) {
        seen = request;
        return LoopbackHttpsServer::response(201, "created", "X-Answer: 42\r\n");
    });
    HttpClient client({server.authority()});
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
    LoopbackHttpsServer server([&](const LoopbackHttpsServer::Request &request) {
        if (request.target == "/moved")
            return LoopbackHttpsServer::response(302, "", "Location: /elsewhere\r\n");
        return LoopbackHttpsServer::response(404, "nope");
    });
    HttpClient client({server.authority()});
    const auto moved = std::get<HttpResponse>(fetch(client, get(server.url("/moved"))));
    EXPECT_EQ(moved.status, 302);
    EXPECT_EQ(moved.header("Location"), "/elsewhere");
    EXPECT_EQ(server.requestCount(), 1);
    EXPECT_EQ(std::get<HttpResponse>(fetch(client, get(server.url("/missing")))).status, 404);
}

TEST(HttpClient, NeverStoresOrSendsCookies)
{
    QByteArray secondHead;
    LoopbackHttpsServer server([&](const LoopbackHttpsServer::Request &request) {
        secondHead = request.head;
        return LoopbackHttpsServer::response(200, "", "Set-Cookie: session=abc; Path=/\r\n");
    });
    HttpClient client({server.authority()});
    fetch(client, get(server.url("/one")));
    fetch(client, get(server.url("/two")));
    EXPECT_FALSE(secondHead.toLower().contains("cookie"));
}

TEST(HttpClient, RefusesAServerItCannotVerify)
{
    LoopbackHttpsServer server([](const LoopbackHttpsServer::Request &) { return LoopbackHttpsServer::response(200, "x"); });
    HttpClient client; // the test authority is not trusted
    const HttpResult result = fetch(client, get(server.url("/")));
    ASSERT_TRUE(std::holds_alternative<HttpError>(result));
    EXPECT_EQ(std::get<HttpError>(result).kind, HttpError::Kind::tlsFailure);
    EXPECT_EQ(server.requestCount(), 0);
}

TEST(HttpClient, RefusesPlainHttpBeforeConnecting)
{
    HttpClient client;
    const HttpResult result = fetch(client, get(QUrl("http://127.0.0.1:9/")));
    ASSERT_TRUE(std::holds_alternative<HttpError>(result));
    EXPECT_EQ(std::get<HttpError>(result).kind, HttpError::Kind::invalidRequest);
}

TEST(HttpClient, GivesUpAfterTheRequestTimeOut)
{
    LoopbackHttpsServer server([](const LoopbackHttpsServer::Request &) { return QByteArray(); });
    HttpClient client({server.authority()});
    HttpRequest request = get(server.url("/slow"));
    request.timeoutSeconds = 0.3;
    const HttpResult result = fetch(client, request);
    ASSERT_TRUE(std::holds_alternative<HttpError>(result));
    EXPECT_EQ(std::get<HttpError>(result).kind, HttpError::Kind::timedOut);
}

TEST(HttpClient, NamesWhatWentWrongWithTheNetworkStacksNumber)
{
    LoopbackHttpsServer server([](const LoopbackHttpsServer::Request &) { return LoopbackHttpsServer::response(200, "x"); });
    HttpClient untrusting;
    const auto refusedCertificate = std::get<HttpError>(fetch(untrusting, get(server.url("/"))));
    EXPECT_EQ(refusedCertificate.kind, HttpError::Kind::tlsFailure);
    EXPECT_EQ(refusedCertificate.code, QNetworkReply::SslHandshakeFailedError);

    // A port that was just free: nothing listens there.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();
    HttpClient client;
    const auto refused = std::get<HttpError>(fetch(client, get(QUrl(QStringLiteral("https://127.0.0.1:%1/").arg(port)))));
    EXPECT_EQ(refused.kind, HttpError::Kind::unreachable) << refused.message.toStdString();
    EXPECT_EQ(refused.code, QNetworkReply::ConnectionRefusedError);
}
