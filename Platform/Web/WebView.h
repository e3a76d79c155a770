#pragma once

#include <QByteArray>
#include <QImage>
#include <QJsonValue>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>

#include <functional>
#include <variant>

class QWidget;

namespace tavrix::platform {

// A web view showing one of our own pages from a folder: it reads files of that folder only,
// loads nothing from the network, serves "tvasset:" URLs through its asset provider and hears
// the page's messages by name. Not a QObject: it crosses the boundary of the module that
// implements it, which keeps no meta-object of its own for the application's types.
class WebView {
public:
    struct Asset {
        QByteArray mime;
        QByteArray bytes;
    };
    enum class AssetFailure { UrlNotFound, UrlInvalid };
    using AssetAnswer = std::variant<Asset, AssetFailure>;
    // Answers the percent-decoded path of a "tvasset:" URL, on the main thread.
    using AssetProvider = std::function<AssetAnswer(const QString &path)>;
    // Whether a main-frame navigation to the URL may replace the page.
    using NavigationPolicy = std::function<bool(const QUrl &url)>;
    using MessageHandler = std::function<void(const QString &name, const QJsonValue &body)>;
    using ScriptResult = std::function<void(const QVariant &result)>;
    // `settled` is false when the script threw or its promise was rejected.
    using AsyncResult = std::function<void(bool settled, const QJsonValue &value)>;
    using PdfResult = std::function<void(const QByteArray &pdf)>;

    virtual ~WebView() = default;

    virtual QWidget *widget() = 0;
    // Loads `page` (a file inside `folder`); file: requests outside `folder` are blocked.
    virtual void loadPage(const QString &folder, const QString &page) = 0;
    virtual void runScript(const QString &script) = 0;
    virtual void runScript(const QString &script, ScriptResult done) = 0;
    // Runs `body` as the body of an async function in the page and reports how it settled.
    virtual void runAsyncScript(const QString &body, AsyncResult done) = 0;
    virtual void setAssetProvider(AssetProvider provider) = 0;
    virtual void setNavigationPolicy(NavigationPolicy policy) = 0;
    // Messages of other names are dropped.
    virtual void setMessageHandler(const QStringList &names, MessageHandler handler) = 0;
    // Prints the page on pages of `pointSize`, with no margins; an empty result is a failure.
    virtual void printToPdf(const QSizeF &pointSize, PdfResult done) = 0;
    // The view's pixels as they are now; a null image when there are none.
    virtual QImage snapshot() = 0;
    // The renderer process serving the page, 0 when none runs.
    virtual qint64 renderProcessPid() const = 0;
    // The subresource and navigation requests let through and those blocked, in order.
    struct RequestLog {
        QList<QUrl> passed;
        QList<QUrl> blocked;
    };
    virtual RequestLog requestLog() const = 0;

    // Called after every finished load of the page, with whether it succeeded.
    virtual void onLoadFinished(std::function<void(bool ok)> done) = 0;
    // Called when the renderer process ended (crashed or was killed): the page is gone until
    // it is loaded again.
    virtual void onRenderProcessEnded(std::function<void()> ended) = 0;
};

} // namespace tavrix::platform
