#pragma once

#include "Platform/Web/WebView.h"

#include <QWebEngineUrlRequestInterceptor>

namespace tavrix::platform {

// A view's only way out: file: requests inside the page folder (links resolved) and the
// tvasset:, data:, blob: and qrc: schemes pass; anything else (the network, other files) is
// blocked and recorded.
class EngineRequestFilter final : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    void setFolder(const QString &folder);
    bool allows(const QUrl &url) const;
    void interceptRequest(QWebEngineUrlRequestInfo &info) override;
    const WebView::RequestLog &log() const { return m_log; }

private:
    QString m_folder;
    WebView::RequestLog m_log;
};

} // namespace tavrix::platform
