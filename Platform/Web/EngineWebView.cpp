#include "Platform/Web/EngineWebView.h"

#include "Platform/Web/EngineAssetScheme.h"
#include "Platform/Web/EnginePage.h"
#include "Platform/Web/EnginePageChannel.h"
#include "Platform/Web/EngineRequestFilter.h"
#include "Platform/Web/WebEngine.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QFile>
#include <QMenu>
#include <QPageLayout>
#include <QPageSize>
#include <QWebChannel>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <cmath>

namespace tavrix::platform {

namespace {

// Sets up the page's side of the channel as soon as a document exists; messages posted before
// the channel is ready wait for it.
constexpr char channelStart[] = R"JS(
(function () {
  var queue = [], bridge = null;
  function send(call) { if (bridge) call(bridge); else queue.push(call); }
  window.tavrixPost = function (name, body) { send(function (b) { b.post(String(name), body === undefined ? null : body); }); };
  window.tavrixSettle = function (id, settled, value) { send(function (b) { b.settle(id, settled, value === undefined ? null : value); }); };
  new QWebChannel(qt.webChannelTransport, function (channel) {
    bridge = channel.objects.tavrix;
    queue.forEach(function (call) { call(bridge); });
    queue = [];
  });
})();
)JS";

QWebEngineScript channelScript()
{
    QFile library(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    library.open(QIODevice::ReadOnly);
    QWebEngineScript script;
    script.setName(QStringLiteral("tavrix-channel"));
    script.setSourceCode(QString::fromUtf8(library.readAll()) + QLatin1String(channelStart));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    return script;
}

void settingsOff(QWebEngineSettings *settings)
{
    using S = QWebEngineSettings;
    for (const S::WebAttribute attribute :
         {S::NavigateOnDropEnabled, S::JavascriptCanOpenWindows, S::JavascriptCanAccessClipboard,
          S::LocalContentCanAccessRemoteUrls, S::PluginsEnabled, S::PdfViewerEnabled, S::ErrorPageEnabled,
          S::FullScreenSupportEnabled})
        settings->setAttribute(attribute, false);
}

// The preview's context menu keeps copying and selecting only.
class EngineView final : public QWebEngineView {
public:
    using QWebEngineView::QWebEngineView;

protected:
    void contextMenuEvent(QContextMenuEvent *event) override
    {
        QMenu menu(this);
        menu.addAction(pageAction(QWebEnginePage::Copy));
        menu.addAction(pageAction(QWebEnginePage::SelectAll));
        menu.exec(event->globalPos());
    }
};

} // namespace

EngineWebView::EngineWebView()
    : m_profile(std::make_unique<QWebEngineProfile>())
    , m_scheme(new EngineAssetScheme(m_profile.get()))
    , m_filter(new EngineRequestFilter(m_profile.get()))
    , m_page(std::make_unique<EnginePage>(m_profile.get()))
    , m_view(std::make_unique<EngineView>())
    , m_channel(new EnginePageChannel(m_page.get()))
{
    configure();
}

EngineWebView::~EngineWebView()
{
    m_view.reset();
    m_page.reset();
}

void EngineWebView::configure()
{
    m_profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    m_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    m_profile->installUrlSchemeHandler(assetScheme, m_scheme);
    m_profile->setUrlRequestInterceptor(m_filter);
    settingsOff(m_page->settings());
    auto *channel = new QWebChannel(m_page.get());
    channel->registerObject(QStringLiteral("tavrix"), m_channel);
    m_page->setWebChannel(channel, QWebEngineScript::MainWorld);
    m_page->scripts().insert(channelScript());
    m_view->setPage(m_page.get());
    m_view->setContextMenuPolicy(Qt::DefaultContextMenu);
    connect(m_channel, &EnginePageChannel::posted, this, &EngineWebView::deliver);
    connect(m_channel, &EnginePageChannel::settledScript, this, &EngineWebView::settle);
    connect(m_page.get(), &QWebEnginePage::loadFinished, this, [this](bool ok) {
        if (m_loadFinished)
            m_loadFinished(ok);
    });
    connect(m_page.get(), &QWebEnginePage::renderProcessTerminated, this, [this] {
        failPendingScripts();
        if (m_renderProcessEnded)
            m_renderProcessEnded();
    });
}

QWidget *EngineWebView::widget()
{
    return m_view.get();
}

void EngineWebView::loadPage(const QString &folder, const QString &page)
{
    m_filter->setFolder(folder);
    const QUrl home = QUrl::fromLocalFile(folder + QLatin1Char('/') + page);
    m_page->setHome(home);
    m_page->load(home);
}

void EngineWebView::runScript(const QString &script)
{
    m_page->runJavaScript(script, QWebEngineScript::MainWorld);
}

void EngineWebView::runScript(const QString &script, ScriptResult done)
{
    m_page->runJavaScript(script, QWebEngineScript::MainWorld, std::move(done));
}

// Qt 6.4 has no callAsyncJavaScript: the promise reports back through the channel.
void EngineWebView::runAsyncScript(const QString &body, AsyncResult done)
{
    const int id = ++m_nextScript;
    m_pending.insert(id, std::move(done));
    const QString script = QStringLiteral(
        "(async () => { %1 })().then(v => window.tavrixSettle(%2, true, v), e => window.tavrixSettle(%2, false, String(e)));")
                               .arg(body, QString::number(id));
    m_page->runJavaScript(script, QWebEngineScript::MainWorld);
}

void EngineWebView::settle(int id, bool settled, const QJsonValue &value)
{
    const AsyncResult done = m_pending.take(id);
    if (done)
        done(settled, value);
}

void EngineWebView::failPendingScripts()
{
    const QHash<int, AsyncResult> pending = std::exchange(m_pending, {});
    for (const AsyncResult &done : pending)
        done(false, QJsonValue(QStringLiteral("the page's renderer ended")));
}

void EngineWebView::setAssetProvider(AssetProvider provider)
{
    m_scheme->setProvider(std::move(provider));
}

void EngineWebView::setNavigationPolicy(NavigationPolicy policy)
{
    m_page->setPolicy(std::move(policy));
}

void EngineWebView::setMessageHandler(const QStringList &names, MessageHandler handler)
{
    m_messageNames = names;
    m_handler = std::move(handler);
}

void EngineWebView::deliver(const QString &name, const QJsonValue &body)
{
    if (m_handler && m_messageNames.contains(name))
        m_handler(name, body);
}

// QPageSize keeps points as whole numbers, rounded to the nearest: rounding down would cut the
// page short of its content, and the last pixel line would spill onto a second page.
void EngineWebView::printToPdf(const QSizeF &pointSize, PdfResult done)
{
    const QSizeF whole(std::ceil(pointSize.width()), std::ceil(pointSize.height()));
    const QPageLayout layout(QPageSize(whole, QPageSize::Point, QString(), QPageSize::ExactMatch),
                             QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
    m_page->printToPdf(std::move(done), layout);
}

QImage EngineWebView::snapshot()
{
    return m_view->grab().toImage();
}

qint64 EngineWebView::renderProcessPid() const
{
    return m_page->renderProcessPid();
}

WebView::RequestLog EngineWebView::requestLog() const
{
    return m_filter->log();
}

void EngineWebView::onLoadFinished(std::function<void(bool ok)> done)
{
    m_loadFinished = std::move(done);
}

void EngineWebView::onRenderProcessEnded(std::function<void()> ended)
{
    m_renderProcessEnded = std::move(ended);
}

} // namespace tavrix::platform
