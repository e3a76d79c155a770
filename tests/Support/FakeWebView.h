#pragma once

#include "Platform/Web/WebView.h"

#include <QWidget>

#include <memory>
#include <vector>

namespace tavrix::test {

// A web view in memory: records the page it loaded and every script it ran, and lets a test
// finish loads, post messages, answer scripts, settle async scripts and hand back PDFs.
class FakeWebView final : public platform::WebView {
public:
    struct PendingScript {
        QString script;
        ScriptResult done;
    };
    struct PendingAsync {
        QString body;
        AsyncResult done;
    };
    struct PendingPdf {
        QSizeF pointSize;
        PdfResult done;
    };

    QWidget *widget() override { return &m_widget; }
    void loadPage(const QString &folder, const QString &page) override;
    void runScript(const QString &script) override;
    void runScript(const QString &script, ScriptResult done) override;
    void runAsyncScript(const QString &body, AsyncResult done) override;
    void setAssetProvider(AssetProvider provider) override { assetProvider = std::move(provider); }
    void setNavigationPolicy(NavigationPolicy policy) override { navigationPolicy = std::move(policy); }
    void setMessageHandler(const QStringList &names, MessageHandler handler) override;
    void printToPdf(const QSizeF &pointSize, PdfResult done) override;
    QImage snapshot() override { return snapshotImage; }
    qint64 renderProcessPid() const override { return 0; }
    RequestLog requestLog() const override { return {}; }
    void onLoadFinished(std::function<void(bool ok)> done) override { m_loadFinished = std::move(done); }
    void onRenderProcessEnded(std::function<void()> ended) override { m_ended = std::move(ended); }

    // What the view did.
    int loads = 0;
    QString loadedFolder;
    QString loadedPage;
    QStringList scripts; // every script run, with or without a result, in order
    std::vector<PendingScript> pendingScripts;
    std::vector<PendingAsync> pendingAsync;
    std::vector<PendingPdf> pendingPdfs;
    AssetProvider assetProvider;
    NavigationPolicy navigationPolicy;
    QStringList messageNames;
    QImage snapshotImage;
    // Called as each script is run, before it is recorded.
    std::function<void(const QString &script)> beforeScript;

    // What the page does.
    void finishLoad(bool ok = true);
    void endRenderer();
    // Delivered only under a name the view accepts, as the real view does.
    void post(const QString &name, const QJsonValue &body);
    // Answers the oldest script waiting for a result.
    void answerScript(const QVariant &result);
    void settleAsync(bool settled, const QJsonValue &value = QJsonValue(true));
    void answerPdf(const QByteArray &pdf);

private:
    QWidget m_widget;
    MessageHandler m_handler;
    std::function<void(bool ok)> m_loadFinished;
    std::function<void()> m_ended;
};

} // namespace tavrix::test
