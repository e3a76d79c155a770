#include "Platform/Net/HttpClient.h"

#include "Platform/Net/UnrepeatableBody.h"
#include "Platform/Runtime/CancellationToken.h"
#include "Platform/Runtime/Scheduler.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkInformation>
#include <QNetworkReply>
#include <QSslConfiguration>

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

// Aborts a reply when it makes no progress for its time-out, when its caller cancels it, or
// when its body passes the request's limit, and remembers which of them ended it.
class ReplyWatch {
public:
    enum class Ending { none, timedOut, cancelled, tooLarge };

    ReplyWatch(Scheduler &scheduler, QNetworkReply *reply, const HttpRequest &request)
        : m_scheduler(scheduler)
        , m_reply(reply)
        , m_timeout(request.timeoutSeconds)
        , m_cancellation(request.cancellation)
        , m_maxBodyBytes(request.maxBodyBytes)
    {
        arm();
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [this](qint64 received, qint64) {
            arm();
            limit(received);
        });
        QObject::connect(reply, &QNetworkReply::uploadProgress, reply, [this] { arm(); });
        QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [this] {
            arm();
            const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
            if (length.isValid())
                limit(length.toLongLong());
        });
        if (m_cancellation)
            m_cancelId = m_cancellation->onCancel([this] { end(Ending::cancelled); });
    }
    ~ReplyWatch()
    {
        QObject::disconnect(m_reply, nullptr, m_reply, nullptr);
        m_timer.cancel();
        if (m_cancellation)
            m_cancellation->removeCallback(m_cancelId);
    }
    ReplyWatch(const ReplyWatch &) = delete;
    ReplyWatch &operator=(const ReplyWatch &) = delete;

    Ending ending() const { return m_ending; }

private:
    void limit(qint64 bytes)
    {
        if (m_maxBodyBytes && bytes > *m_maxBodyBytes)
            end(Ending::tooLarge);
    }
    void arm()
    {
        m_timer.cancel();
        m_timer = m_scheduler.after(m_timeout, [this] { end(Ending::timedOut); });
    }
    void end(Ending ending)
    {
        if (m_ending != Ending::none || m_reply->isFinished())
            return;
        m_ending = ending;
        m_timer.cancel();
        m_reply->abort();
    }

    Scheduler &m_scheduler;
    QNetworkReply *m_reply;
    double m_timeout;
    std::shared_ptr<CancellationToken> m_cancellation;
    std::optional<qint64> m_maxBodyBytes;
    TimerHandle m_timer;
    int m_cancelId = -1;
    Ending m_ending = Ending::none;
};

// The coroutine resumes inside the reply's own finished signal: it is deleted only afterwards.
struct DeleteLater {
    void operator()(QObject *object) const { object->deleteLater(); }
};

// Errors of the connection itself, as opposed to HTTP statuses that Qt also reports as errors.
bool isTransportError(QNetworkReply::NetworkError error)
{
    return (error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied)
        || (error >= QNetworkReply::ProtocolUnknownError && error <= QNetworkReply::ProtocolFailure);
}

// A body shorter than its Content-Length means the connection closed mid-answer.
bool isTruncated(const QNetworkReply &reply, qsizetype received)
{
    const QVariant length = reply.header(QNetworkRequest::ContentLengthHeader);
    return length.isValid() && received < length.toLongLong();
}

} // namespace

HttpClient::HttpClient(Scheduler &scheduler, QList<QSslCertificate> extraAuthorities)
    : m_scheduler(scheduler), m_extraAuthorities(std::move(extraAuthorities))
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
    if (!m_extraAuthorities.isEmpty()) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(m_extraAuthorities);
        networkRequest.setSslConfiguration(tls);
    }
    if (request.cancellation && request.cancellation->isCancelled())
        co_return HttpError{HttpError::Kind::cancelled, QStringLiteral("The request was cancelled.")};
    // Every request, even a bodiless one, carries a body that cannot be rewound: a request is
    // never sent twice behind its caller's back.
    auto *body = new UnrepeatableBody(request.body);
    const std::unique_ptr<QNetworkReply, DeleteLater> reply(m_network.sendCustomRequest(networkRequest, request.method, body));
    body->setParent(reply.get());
    const ReplyWatch watch(m_scheduler, reply.get(), request);
    co_await qCoro(reply.get()).waitForFinished();

    if (watch.ending() == ReplyWatch::Ending::timedOut)
        co_return HttpError{HttpError::Kind::timedOut, QStringLiteral("The request to %1 timed out.").arg(request.url.host())};
    if (watch.ending() == ReplyWatch::Ending::cancelled)
        co_return HttpError{HttpError::Kind::cancelled, QStringLiteral("The request was cancelled.")};
    const HttpError tooLarge{HttpError::Kind::tooLarge,
                             QStringLiteral("The answer of %1 is larger than %2 bytes; it was cut off.").arg(request.url.host()).arg(request.maxBodyBytes.value_or(0))};
    if (watch.ending() == ReplyWatch::Ending::tooLarge)
        co_return tooLarge;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid() || isTransportError(reply->error()))
        co_return HttpError{kindOf(reply->error()), reply->errorString(), int(reply->error())};
    HttpResponse response;
    response.status = status.toInt();
    response.url = reply->url();
    for (const auto &pair : reply->rawHeaderPairs())
        response.headers.append(pair);
    response.body = reply->readAll();
    // A body that arrived whole before its progress was heard.
    if (request.maxBodyBytes && response.body.size() > *request.maxBodyBytes)
        co_return tooLarge;
    if (isTruncated(*reply, response.body.size()))
        co_return HttpError{HttpError::Kind::truncated,
                            QStringLiteral("The connection to %1 closed before the whole answer arrived.").arg(request.url.host())};
    co_return response;
}

} // namespace tavrix::platform
