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
    enum class Kind { timedOut, notConnected, tlsFailure, invalidRequest, other };
    Kind kind = Kind::other;
    QString message;
};

using HttpResult = std::variant<HttpResponse, HttpError>;

} // namespace tavrix::platform
