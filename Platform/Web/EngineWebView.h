#pragma once

#include "Platform/Web/WebView.h"

#include <QHash>
#include <QObject>
#include <QStringList>

#include <memory>

class QWebEngineProfile;
class QWebEngineView;

namespace tavrix::platform {

class EngineAssetScheme;
class EnginePage;
class EnginePageChannel;
class EngineRequestFilter;

// The Qt WebEngine view: an off-the-record profile of its own with the asset scheme and the
// request filter, a page that keeps its document, and the page channel.
class EngineWebView final : public QObject, public WebView {
public:
    EngineWebView();
    ~EngineWebView() override;

    QWidget *widget() override;
    void loadPage(const QString &folder, const QString &page) override;
    void runScript(const QString &script) override;
    void runScript(const QString &script, ScriptResult done) override;
    void runAsyncScript(const QString &body, AsyncResult done) override;
    void setAssetProvider(AssetProvider provider) override;
    void setNavigationPolicy(NavigationPolicy policy) override;
    void setMessageHandler(const QStringList &names, MessageHandler handler) override;
    void printToPdf(const QSizeF &pointSize, PdfResult done) override;
    QImage snapshot() override;
    qint64 renderProcessPid() const override;
    RequestLog requestLog() const override;
    void onLoadFinished(std::function<void(bool ok)> done) override;
    void onRenderProcessEnded(std::function<void()> ended) override;

private:
    void configure();
    void deliver(const QString &name, const QJsonValue &body);
    void settle(int id, bool settled, const QJsonValue &value);
    void failPendingScripts();

    // Destroyed in reverse: the view and the page before the profile they use.
    std::unique_ptr<QWebEngineProfile> m_profile;
    EngineAssetScheme *m_scheme = nullptr;
    EngineRequestFilter *m_filter = nullptr;
    std::unique_ptr<EnginePage> m_page;
    std::unique_ptr<QWebEngineView> m_view;
    EnginePageChannel *m_channel = nullptr;
    QStringList m_messageNames;
    MessageHandler m_handler;
    QHash<int, AsyncResult> m_pending;
    int m_nextScript = 0;
    std::function<void(bool ok)> m_loadFinished;
    std::function<void()> m_renderProcessEnded;
};

} // namespace tavrix::platform
