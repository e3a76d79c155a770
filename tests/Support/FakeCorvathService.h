#pragma once

#include "tests/Support/LoopbackHttpsServer.h"

#include <QByteArray>
#include <QJsonArray>
#include <QString>

namespace tavrix::test {

// The web service's endpoints this client uses, served on a loopback HTTPS server: token
// refresh, revoke, the account document and the favourites. It issues 43-character tokens,
// answers failures with problem documents, refuses bodies that are not JSON, and lets a test
// put any answer in place of the next one of a path.
class FakeCorvathService {
public:
    explicit FakeCorvathService(LoopbackHttpsServer &server);

    // A fresh token of the service's form.
    static QString newToken();
    static QByteArray problem(int status, const QByteArray &code, const QByteArray &detail);

    // The next answer of `path` is `answer` instead of the service's own.
    void injectFault(const QByteArray &path, LoopbackHttpsServer::Answer answer);
    // The current access token stops working; the refresh token still renews it.
    void expireAccessToken() { accessToken = newToken(); }

    QString accessToken = newToken();
    QString refreshToken = newToken();
    QString userId = QStringLiteral("u-1");
    QString email = QStringLiteral("ann@example.com");
    QJsonArray favorites;
    QJsonArray groups;
    bool revoked = false;

private:
    LoopbackHttpsServer::Answer answer(const LoopbackHttpsServer::Request &request);
    LoopbackHttpsServer::Answer token(const QByteArray &body);
    LoopbackHttpsServer::Answer favoritesList() const;
    bool authorised(const LoopbackHttpsServer::Request &request) const;

    LoopbackHttpsServer &m_server;
};

} // namespace tavrix::test
