#include "Platform/Net/HttpClient.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkInformation>
#include <QNetworkReply>
#include <QSslConfiguration>

#include <cmath>
#include <memory>

namespace tavrix::platform {

namespace {

// Keeps nothing: the client never sends or stores cookies.
class NoCookies final : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl &) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie> &, const QUrl &) override { return false; }
};

// Loaded at the first failure: a client that never fails never talks to NetworkManager.
bool systemReportsNoNetwork()
{
    if (!QNetworkInformation::instance())
        QNetworkInformation::loadBackendByName(QStringLiteral("networkmanager"));
    const QNetworkInformation *information = QNetworkInformation::instance();
    return information && information->reachability() == QNetworkInformation::Reachability::Disconnected;
}

HttpError::Kind kindOf(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::OperationCanceledError:
    case QNetworkReply::TimeoutError:
        return HttpError::Kind::timedOut;
    case QNetworkReply::SslHandshakeFailedError:
        return HttpError::Kind::tlsFailure;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::RemoteHostClosedError:
        return systemReportsNoNetwork() ? HttpError::Kind::notConnected : HttpError::Kind::unreachable;
    default:
        return systemReportsNoNetwork() ? HttpError::Kind::notConnected : HttpError::Kind::other;
    }
}

} // namespace

HttpClient::HttpClient(QList<QSslCertificate> extraAuthorities) : m_extraAuthorities(std::move(extraAuthorities))
{
    m_network.setCookieJar(new NoCookies(&m_network));
    m_network.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    m_network.setStrictTransportSecurityEnabled(false);
}

QCoro::Task<HttpResult> HttpClient::send(HttpRequest request)
{
    if (!request.url.isValid() || request.url.scheme() != QLatin1String("https"))
        co_return HttpError{HttpError::Kind::invalidRequest, QStringLiteral("Only https addresses are allowed: %1").arg(request.url.toString())};
    QNetworkRequest networkRequest(request.url);
    for (const auto &[name, value] : request.headers)
        networkRequest.setRawHeader(name, value);
    networkRequest.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    networkRequest.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    networkRequest.setTransferTimeout(static_cast<int>(std::ceil(std::max(0.001, request.timeoutSeconds) * 1000)));
    if (!m_extraAuthorities.isEmpty()) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(m_extraAuthorities);
        networkRequest.setSslConfiguration(tls);
    }
    std::unique_ptr<QNetworkReply> reply(
        m_network.sendCustomRequest(networkRequest, request.method, request.body));
    co_await qCoro(reply.get()).waitForFinished();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        const auto kind = kindOf(reply->error());
        co_return HttpError{kind,
                            kind == HttpError::Kind::timedOut
                                ? QStringLiteral("The request to %1 timed out.").arg(request.url.host())
                                : reply->errorString(),
                            int(reply->error())};
    }
    HttpResponse response;
    response.status = status.toInt();
    for (const auto &pair : reply->rawHeaderPairs())
        response.headers.append(pair);
    response.body = reply->readAll();
    co_return response;
}

} // namespace tavrix::platform
