#pragma once

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QUrl>

#include <functional>

namespace tavrix::test {

// An HTTPS server on 127.0.0.1 with a throw-away certificate authority, for integration
// tests of the network client. Each request is answered by the handler with raw bytes
// (status line, headers and body); an empty answer leaves the connection hanging.
class LoopbackHttpsServer {
public:
    struct Request {
        QByteArray method;
        QByteArray target;
        QByteArray head;
        QByteArray body;
    };
    using Handler = std::function<QByteArray(const Request &)>;

    explicit LoopbackHttpsServer(Handler handler);

    QUrl url(const QString &path) const;
    // The authority that signed the server's certificate: pass it to the client under test.
    const QSslCertificate &authority() const { return m_certificate; }
    int requestCount() const { return m_requestCount; }

    static QByteArray response(int status, const QByteArray &body, const QByteArray &extraHeaders = {});

private:
    void serve(QSslSocket *socket);

    Handler m_handler;
    QSslCertificate m_certificate;
    QSslKey m_key;
    QSslServer m_server;
    int m_requestCount = 0;
};

} // namespace tavrix::test
