#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>
#include <variant>

namespace tavrix::platform {

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

class CancellationToken;

// The media type of a Content-Type value: of the pieces between ";", the first that is not
// blank, trimmed and in lower case; nothing when there is no such piece.
std::optional<QByteArray> mediaType(const QByteArray &contentType);

struct HttpRequest {
    // Every answer is held to a limit, far above what any of the services sends: an endless
    // or huge body must not fill the memory.
    static constexpr qint64 defaultMaxBodyBytes = 32 * 1024 * 1024;

    QByteArray method = "GET";
    QUrl url;
    HttpHeaders headers;
    QByteArray body;
    // The request gives up when nothing is sent or received for this long.
    double timeoutSeconds = 30;
    // Aborts the request when cancelled; none when empty.
    std::shared_ptr<CancellationToken> cancellation;
    // The request is cut off, as `tooLarge`, once the announced or received body passes this.
    std::optional<qint64> maxBodyBytes = defaultMaxBodyBytes;
};

struct HttpResponse {
    int status = 0;
    HttpHeaders headers;
    QByteArray body;
    // Where the answer came from: the request's address, since redirects are not followed.
    QUrl url;

    // The first header of that name, compared without regard to case.
    QByteArray header(const QByteArray &name) const;
    std::optional<QByteArray> mediaType() const { return platform::mediaType(header("Content-Type")); }
};

struct HttpError {
    // notConnected: the system reports no network at all; unreachable: the network is up but
    // the host was not found, refused or closed the connection, or the network failed for a while.
    // tooLarge: the body passed the request's limit and the connection was closed.
    enum class Kind { timedOut, notConnected, unreachable, tlsFailure, invalidRequest, cancelled, truncated, tooLarge, other };
    Kind kind = Kind::other;
    QString message;
    // The network stack's own error number (QNetworkReply::NetworkError); 0 when it gave none.
    int code = 0;
};

using HttpResult = std::variant<HttpResponse, HttpError>;

} // namespace tavrix::platform
