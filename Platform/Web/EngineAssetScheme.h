#pragma once

#include "Platform/Web/WebView.h"

#include <QWebEngineUrlSchemeHandler>

namespace tavrix::platform {

// Answers "tvasset:" requests from the view's asset provider, on the main thread.
class EngineAssetScheme final : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

    void setProvider(WebView::AssetProvider provider) { m_provider = std::move(provider); }
    void requestStarted(QWebEngineUrlRequestJob *job) override;

private:
    WebView::AssetProvider m_provider;
};

} // namespace tavrix::platform
