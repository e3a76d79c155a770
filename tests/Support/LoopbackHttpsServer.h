#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QUrl>

#include <functional>

namespace tavrix::test {

// An HTTPS server on 127.0.0.1 with a throw-away certificate authority, for integration
// tests of the network client. Each request is answered from the script of its path, else
// by the handler; every request is recorded.
class LoopbackHttpsServer {
public:
    struct Request {
        QByteArray method;
        QByteArray target;
        QByteArray head;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;

        // The first header of that name, compared without regard to case; empty when missing.
        QByteArray header(const QByteArray &name) const;
        // The target without its query.
        QByteArray path() const { return target.split('?').front(); }
    };

    // What the server does with one request.
    struct Answer {
        enum class Kind { bytes, hang, drop, dropMidBody };
        Kind kind = Kind::hang;
        QByteArray bytes;

        // Raw bytes (status line, headers, body); empty bytes leave the connection hanging.
        Answer(QByteArray raw = {}) : kind(raw.isEmpty() ? Kind::hang : Kind::bytes), bytes(std::move(raw)) {}
        static Answer hang() { return Answer(); }
        // Closes the connection without answering.
        static Answer drop() { return make(Kind::drop, {}); }
        // Sends the headers of `raw` and half of its body, then closes.
        static Answer dropMidBody(QByteArray raw) { return make(Kind::dropMidBody, std::move(raw)); }

    private:
        static Answer make(Kind kind, QByteArray raw)
        {
            Answer answer;
            answer.kind = kind;
            answer.bytes = std::move(raw);
            return answer;
        }
    };
    using Handler = std::function<Answer(const Request &)>;

    explicit LoopbackHttpsServer(Handler handler = {});

    QUrl url(const QString &path) const;
    // The authority that signed the server's certificate: pass it to the client under test.
    const QSslCertificate &authority() const { return m_certificate; }
    int requestCount() const { return static_cast<int>(m_requests.size()); }
    const QList<Request> &requests() const { return m_requests; }

    // Answers the next requests for `path` (the target without its query) in turn; the
    // handler answers once the script is used up.
    void script(const QByteArray &path, QList<Answer> answers) { m_scripts[path] = std::move(answers); }
    void setHandler(Handler handler) { m_handler = std::move(handler); }

    static QByteArray response(int status, const QByteArray &body, const QByteArray &extraHeaders = {});
    // A response with a Content-Type.
    static QByteArray typed(int status, const QByteArray &contentType, const QByteArray &body);

private:
    void serve(QSslSocket *socket);
    Answer answerFor(const Request &request);
    static void deliver(QSslSocket *socket, const Answer &answer);

    Handler m_handler;
    QSslCertificate m_certificate;
    QSslKey m_key;
    QSslServer m_server;
    QMap<QByteArray, QList<Answer>> m_scripts;
    QList<Request> m_requests;
};

} // namespace tavrix::test
