#pragma once

#include "Platform/Net/HttpTransport.h"

#include <QList>
#include <QNetworkAccessManager>
#include <QSslCertificate>

namespace tavrix::platform {

// HTTPS over Qt's network stack: TLS always verified, no cookies, no cache, no redirects
// followed, a time-out per request. Tests pass their own certificate authorities.
class HttpClient final : public HttpTransport {
public:
    explicit HttpClient(QList<QSslCertificate> extraAuthorities = {});

    QCoro::Task<HttpResult> send(HttpRequest request) override;

private:
    QNetworkAccessManager m_network;
    QList<QSslCertificate> m_extraAuthorities;
};

} // namespace tavrix::platform
