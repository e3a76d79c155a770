#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <variant>

namespace tavrix::platform {

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

struct HttpRequest {
    QByteArray method = "GET";
    QUrl url;
    HttpHeaders headers;
    QByteArray body;
    double timeoutSeconds = 30;
};

struct HttpResponse {
    int status = 0;
    HttpHeaders headers;
    QByteArray body;

    // The first header of that name, compared without regard to case.
    QByteArray header(const QByteArray &name) const;
};

struct HttpError {
    // notConnected: the system reports no network at all; unreachable: the network is up but
    // the host was not found, refused or closed the connection, or the network failed for a while.
    enum class Kind { timedOut, notConnected, unreachable, tlsFailure, invalidRequest, other };
    Kind kind = Kind::other;
    QString message;
    // The network stack's own error number (QNetworkReply::NetworkError); 0 when it gave none.
    int code = 0;
};

using HttpResult = std::variant<HttpResponse, HttpError>;

} // namespace tavrix::platform
