#pragma once

#include "Platform/Net/HttpTransport.h"

#include <QList>
#include <QNetworkAccessManager>
#include <QSslCertificate>

namespace tavrix::platform {

class Scheduler;

// HTTPS over Qt's network stack: TLS always verified, no cookies, no cache, no redirects
// followed. A request gives up after its time-out without progress, measured on the
// scheduler. Tests pass their own certificate authorities.
class HttpClient final : public HttpTransport {
public:
    explicit HttpClient(Scheduler &scheduler, QList<QSslCertificate> extraAuthorities = {});

    QCoro::Task<HttpResult> send(HttpRequest request) override;

private:
    Scheduler &m_scheduler;
    QNetworkAccessManager m_network;
    QList<QSslCertificate> m_extraAuthorities;
};

} // namespace tavrix::platform
