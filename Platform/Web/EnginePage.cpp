#include "Platform/Web/EnginePage.h"

namespace tavrix::platform {

bool EnginePage::acceptNavigationRequest(const QUrl &url, NavigationType, bool isMainFrame)
{
    if (!isMainFrame)
        return false;
    if (url.adjusted(QUrl::RemoveFragment) == m_home)
        return true;
    return m_policy && m_policy(url);
}

} // namespace tavrix::platform
