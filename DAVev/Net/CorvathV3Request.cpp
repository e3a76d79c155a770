#include "DAVev/Net/CorvathV3Request.h"

#include "DAVev/Core/L10n.h"

#include <QStringList>

namespace tavrix {

QUrl CorvathV3Request::url(const QUrl &baseURL, const QString &path)
{
    QStringList encoded;
    for (const QString &piece : path.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        encoded << QString::fromLatin1(QUrl::toPercentEncoding(piece));
    QUrl result = baseURL;
    result.setPath(QLatin1Char('/') + encoded.join(QLatin1Char('/')), QUrl::StrictMode);
    return result;
}

platform::HttpRequest CorvathV3Request::make(const QUrl &baseURL, const QByteArray &method, const QString &path,
                                             double timeoutSeconds, std::shared_ptr<platform::CancellationToken> cancellation)
{
    platform::HttpRequest request;
    request.method = method;
    request.url = url(baseURL, path);
    request.timeoutSeconds = timeoutSeconds;
    request.cancellation = std::move(cancellation);
    request.headers = {
        {"Accept", "application/json"},
        {"Accept-Language", L10n::currentCode().startsWith(QLatin1String("zh")) ? "zh" : "en"},
        {"Cache-Control", "no-store"},
    };
    return request;
}

} // namespace tavrix
