#include "Platform/Web/EngineAssetScheme.h"

#include <QBuffer>
#include <QWebEngineUrlRequestJob>

namespace tavrix::platform {

void EngineAssetScheme::requestStarted(QWebEngineUrlRequestJob *job)
{
    const QUrl url = job->requestUrl();
    if (!url.isValid()) {
        job->fail(QWebEngineUrlRequestJob::UrlInvalid);
        return;
    }
    const QString path = url.path(QUrl::FullyDecoded);
    const WebView::AssetAnswer answer = m_provider ? m_provider(path) : WebView::AssetFailure::UrlNotFound;
    if (const auto *failure = std::get_if<WebView::AssetFailure>(&answer)) {
        job->fail(*failure == WebView::AssetFailure::UrlInvalid ? QWebEngineUrlRequestJob::UrlInvalid
                                                                : QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    const auto &asset = std::get<WebView::Asset>(answer);
    auto *buffer = new QBuffer(job);
    buffer->setData(asset.bytes);
    buffer->open(QIODevice::ReadOnly);
    job->reply(asset.mime, buffer);
}

} // namespace tavrix::platform
