#include "Platform/Web/EngineRequestFilter.h"

#include "Platform/Web/WebEngine.h"

#include <QFileInfo>

namespace tavrix::platform {

void EngineRequestFilter::setFolder(const QString &folder)
{
    m_folder = QFileInfo(folder).canonicalFilePath();
}

bool EngineRequestFilter::allows(const QUrl &url) const
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String(assetScheme) || scheme == QLatin1String("data") || scheme == QLatin1String("blob")
        || scheme == QLatin1String("qrc"))
        return true;
    if (scheme != QLatin1String("file") || m_folder.isEmpty())
        return false;
    const QString path = QFileInfo(url.toLocalFile()).canonicalFilePath();
    return !path.isEmpty() && (path == m_folder || path.startsWith(m_folder + QLatin1Char('/')));
}

void EngineRequestFilter::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    const QUrl url = info.requestUrl();
    if (allows(url)) {
        m_log.passed << url;
        return;
    }
    m_log.blocked << url;
    info.block(true);
}

} // namespace tavrix::platform
