#pragma once

#include "DAVev/Markdown/AssetSchemeHandler.h"
#include "DAVev/Markdown/MarkdownExportFormat.h"
#include "Platform/Runtime/Scheduler.h"
#include "Platform/Runtime/TimerHandle.h"
#include "Platform/Web/WebEngine.h"

#include <QSize>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tavrix {

// Exports a document through the preview page loaded in an offscreen web view of its own: the
// rendered HTML with its images and style sheets inlined, a PDF, or a PNG image. One exporter
// per export; the running ones are kept in `live` until they finish.
class MarkdownExporter {
public:
    using MakeWebView = std::function<platform::WebEngine::Outcome()>;
    // The save panel: the chosen path for the proposed one, or nothing when cancelled.
    using ChooseDestination = std::function<std::optional<QString>(const QString &proposedPath, MarkdownExportFormat format)>;
    // Failures and notices for the user, shown as an alert (an empty title for a notice).
    using Notify = std::function<void(const QString &title, const QString &text)>;

    // Where a running export is, for showing that it works: the page loads, the document is
    // rendered, the file is made from the page and written, then the export has ended.
    enum class Phase { loading, rendering, producing, finished };
    using PhaseChanged = std::function<void(Phase)>;

    struct Services {
        platform::Scheduler &scheduler;
        MakeWebView makeWebView;
        std::optional<QString> pageFolder;
        Notify notify;
        PhaseChanged onPhase;
    };
    struct Request {
        QString text;
        MarkdownExportFormat format = MarkdownExportFormat::html;
        std::optional<QString> suggestedName;
        std::optional<QString> directory;
        std::optional<QString> baseDir;
    };

    static constexpr double loadTimeout = 15.0;
    static constexpr double readinessFallback = 6.0;
    static constexpr double layoutWait = 0.25;
    static constexpr int pageWidth = 860;
    // One PDF page holds at most 14,400 pt, the limit of PDF readers; a PNG at most 16,000 px.
    static constexpr int pdfPageHeightLimit = 19200;
    static constexpr int pngHeightLimit = 16000;

    // Asks for the destination and, when one is chosen, starts the export.
    static void exportDocument(const Services &services, const Request &request, const ChooseDestination &choose);
    static const std::vector<std::unique_ptr<MarkdownExporter>> &live() { return s_live; }

    // The name the save panel proposes, in `directory` when there is one.
    static QString proposedPath(const Request &request);
    // The rendered page's size from the size script's result; 860 by 1200 when unreadable.
    static QSize pageSize(const QVariant &result);
    // Asset URLs that open an attribute value and whose file lies in the handler's root become
    // data URLs; every other text stays as written.
    static QString inlineAssets(const QString &html, const AssetSchemeHandler &assets);
    // The page's three style sheets with KaTeX's fonts inlined.
    static QString inlinedCSS(const std::optional<QString> &pageFolder);
    // The standalone HTML document around a rendered body.
    static QString htmlDocument(const QString &css, const QString &body);

    MarkdownExporter(const Services &services, const Request &request, QString destination);
    ~MarkdownExporter();

    QWidget *host() const { return m_host.get(); }
    platform::WebView *webView() const { return m_web.get(); }

private:
    void start();
    void pageLoaded(bool ok);
    void produce();
    void exportHTML(const QVariant &result);
    void exportPDF(QSize size);
    void exportPNG(QSize size);
    // The picture of the page as drawn at the size asked for, a moment after it was.
    void snapshotPNG(bool cut);
    void resize(QSize size);
    void write(const QByteArray &bytes);
    void fail(const QString &reason);
    void finish();
    void enter(Phase phase);
    // Runs `step` unless this exporter is gone by the time the page answers.
    template <typename Step>
    auto whileAlive(Step step) const
    {
        return [alive = std::weak_ptr<bool>(m_alive), step = std::move(step)](auto &&...args) {
            if (alive.lock())
                step(std::forward<decltype(args)>(args)...);
        };
    }

    static std::vector<std::unique_ptr<MarkdownExporter>> s_live;

    Services m_services;
    Request m_request;
    QString m_destination;
    AssetSchemeHandler m_assets;
    std::unique_ptr<QWidget> m_host;
    std::unique_ptr<platform::WebView> m_web;
    platform::TimerHandle m_loadTimer;
    platform::TimerHandle m_fallback;
    platform::TimerHandle m_layout;
    bool m_rendering = false;
    bool m_produced = false;
    bool m_finished = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace tavrix
