#pragma once

#include "Platform/Web/WebView.h"

#include <QWebEnginePage>

namespace tavrix::platform {

// Keeps the page it was given: another main-frame navigation happens only when the policy allows
// it, and no frame of the document loads.
class EnginePage final : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;

    void setHome(const QUrl &home) { m_home = home; }
    void setPolicy(WebView::NavigationPolicy policy) { m_policy = std::move(policy); }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;

private:
    QUrl m_home;
    WebView::NavigationPolicy m_policy;
};

} // namespace tavrix::platform
