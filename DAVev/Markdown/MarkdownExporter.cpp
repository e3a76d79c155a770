#include "DAVev/Markdown/MarkdownExporter.h"

#include "DAVev/Core/L10n.h"
#include "DAVev/Core/Log.h"
#include "DAVev/Core/StringFormat.h"
#include "DAVev/Markdown/MarkdownPageScripts.h"
#include "Platform/Files/AtomicFile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tavrix {

namespace {

const QString exportCategory = QStringLiteral("md");
const QString exportPageFile = QStringLiteral("index.html");

QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Right of every monitor: never on screen, even on an X server without a compositor.
QPoint outsideEveryMonitor()
{
    int right = 0;
    for (const QScreen *screen : QGuiApplication::screens())
        right = std::max(right, screen->virtualGeometry().right());
    return {right + 1000, 0};
}

std::unique_ptr<QWidget> offscreenHost()
{
    auto host = std::make_unique<QWidget>(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint
                                                       | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus);
    host->setAttribute(Qt::WA_ShowWithoutActivating);
    host->setFocusPolicy(Qt::NoFocus);
    auto *layout = new QVBoxLayout(host.get());
    layout->setContentsMargins(0, 0, 0, 0);
    host->move(outsideEveryMonitor());
    host->resize(MarkdownExporter::pageWidth, 720);
    return host;
}

QString stripMarkdownSuffix(const QString &name)
{
    for (const QString &suffix : {QStringLiteral(".md"), QStringLiteral(".markdown")})
        if (name.endsWith(suffix, Qt::CaseInsensitive) && name.size() > suffix.size())
            return name.left(name.size() - suffix.size());
    return name;
}

} // namespace

std::vector<std::unique_ptr<MarkdownExporter>> MarkdownExporter::s_live;

void MarkdownExporter::exportDocument(const Services &services, const Request &request, const ChooseDestination &choose)
{
    const std::optional<QString> destination = choose(proposedPath(request), request.format);
    if (!destination || destination->isEmpty())
        return;
    s_live.push_back(std::make_unique<MarkdownExporter>(services, request, *destination));
    s_live.back()->start();
}

QString MarkdownExporter::proposedPath(const Request &request)
{
    const QString given = request.suggestedName.value_or(QString());
    const QString name = (given.isEmpty() ? QStringLiteral("Untitled") : stripMarkdownSuffix(given))
        + markdownExportSuffix(request.format);
    return request.directory ? QDir(*request.directory).filePath(name) : name;
}

QSize MarkdownExporter::pageSize(const QVariant &result)
{
    const QVariantList list = result.typeId() == QMetaType::QVariantList ? result.toList() : QVariantList();
    if (list.isEmpty())
        return {pageWidth, 1200};
    const auto numberOr = [](const QVariant &value, int fallback) {
        bool ok = false;
        const double number = value.toDouble(&ok);
        const bool numeric = value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Int
            || value.typeId() == QMetaType::LongLong;
        return numeric && ok && std::isfinite(number) && std::fabs(number) < 1e9 ? int(std::ceil(number)) : fallback;
    };
    return {numberOr(list.first(), pageWidth), numberOr(list.last(), 1200)};
}

QString MarkdownExporter::inlineAssets(const QString &html, const AssetSchemeHandler &assets)
{
    static const QRegularExpression assetURL(QStringLiteral("=\"tvasset://a([^\"')\\s]+)"));
    QString out;
    qsizetype copied = 0;
    for (const QRegularExpressionMatch &match : assetURL.globalMatch(html)) {
        out += QStringView(html).mid(copied, match.capturedStart() - copied);
        copied = match.capturedEnd();
        const QString path = QUrl::fromPercentEncoding(match.captured(1).toUtf8());
        const std::optional<AssetSchemeHandler::Image> image = assets.image(path);
        // A refused reference names no path of the author's.
        out += image ? QStringLiteral("=\"data:") + QString::fromLatin1(image->mime) + QStringLiteral(";base64,")
                           + QString::fromLatin1(image->bytes.toBase64())
                     : QStringLiteral("=\"");
    }
    out += QStringView(html).mid(copied);
    return out;
}

QString MarkdownExporter::inlinedCSS(const std::optional<QString> &pageFolder)
{
    if (!pageFolder)
        return {};
    const QDir folder(*pageFolder);
    QString math = readText(folder.filePath(QStringLiteral("katex.min.css")));
    const QDir fonts(folder.filePath(QStringLiteral("fonts")));
    for (const QFileInfo &font : fonts.entryInfoList(QDir::Files, QDir::Name)) {
        if (font.suffix() != QLatin1String("woff2"))
            continue;
        QFile file(font.filePath());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString data = QStringLiteral("url(data:font/woff2;base64,") + QString::fromLatin1(file.readAll().toBase64())
            + QLatin1Char(')');
        math.replace(QStringLiteral("url(fonts/") + font.fileName() + QLatin1Char(')'), data);
        math.replace(QStringLiteral("url(\"fonts/") + font.fileName() + QStringLiteral("\")"), data);
    }
    return math + QLatin1Char('\n') + readText(folder.filePath(QStringLiteral("hljs-light.css"))) + QLatin1Char('\n')
        + readText(folder.filePath(QStringLiteral("editor.css")));
}

QString MarkdownExporter::htmlDocument(const QString &css, const QString &body)
{
    // Nothing of the page may load from elsewhere or run: its images and fonts are inlined.
    return QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><meta http-equiv=\"Content-Security-Policy\" "
                          "content=\"default-src 'none'; img-src data:; font-src data:; style-src 'unsafe-inline'\"><style>")
        + css
        + QStringLiteral("</style></head><body data-theme=\"light\"><div class=\"markdown-body\">") + body
        + QStringLiteral("</div></body></html>");
}

MarkdownExporter::MarkdownExporter(const Services &services, const Request &request, QString destination)
    : m_services(services), m_request(request), m_destination(std::move(destination))
{
    m_assets.allowedRoot = request.baseDir;
}

MarkdownExporter::~MarkdownExporter()
{
    m_loadTimer.cancel();
    m_fallback.cancel();
    m_layout.cancel();
    if (m_web)
        m_web->widget()->setParent(nullptr);
}

void MarkdownExporter::start()
{
    enter(Phase::loading);
    if (!m_services.pageFolder || !QFileInfo(*m_services.pageFolder + QLatin1Char('/') + exportPageFile).isFile()) {
        fail(QStringLiteral("the preview page is missing from the resource bundle"));
        return;
    }
    platform::WebEngine::Outcome made = m_services.makeWebView();
    if (auto *failure = std::get_if<QString>(&made)) {
        fail(*failure);
        return;
    }
    m_web = std::move(std::get<std::unique_ptr<platform::WebView>>(made));
    m_host = offscreenHost();
    m_host->layout()->addWidget(m_web->widget());
    m_web->setAssetProvider([this](const QString &path) { return m_assets.answer(path); });
    m_web->setNavigationPolicy([](const QUrl &) { return false; });
    m_web->onLoadFinished([this](bool ok) { pageLoaded(ok); });
    m_web->onRenderProcessEnded([this] { fail(QStringLiteral("the page's renderer ended")); });
    m_host->show();
    m_loadTimer = m_services.scheduler.after(loadTimeout, [this] {
        fail(QStringLiteral("the page did not load within %1 seconds").arg(loadTimeout));
    });
    m_web->loadPage(*m_services.pageFolder, exportPageFile);
}

void MarkdownExporter::pageLoaded(bool ok)
{
    if (m_finished || m_rendering)
        return;
    m_loadTimer.cancel();
    if (!ok) {
        fail(QStringLiteral("the page did not load"));
        return;
    }
    if (!MarkdownPageScripts::encodable(m_request.text)) {
        fail(QStringLiteral("the text cannot be encoded"));
        return;
    }
    m_rendering = true;
    enter(Phase::rendering);
    // A picture shows no scrollbars: none is drawn from the first layout on, so that no frame the
    // picture may be taken from has one, also where it is cut short of the page's end.
    const QString scrollbars = m_request.format == MarkdownExportFormat::png ? MarkdownPageScripts::hideScrollbars() + QLatin1Char(' ') : QString();
    const QString script = MarkdownPageScripts::setExportTheme() + QLatin1Char(' ') + scrollbars
        + MarkdownPageScripts::render(m_request.text, false, m_request.baseDir);
    m_web->runScript(script, whileAlive([this](const QVariant &) {
        m_web->runAsyncScript(QStringLiteral("await tExportReady(); return true;"),
                              whileAlive([this](bool, const QJsonValue &) { produce(); }));
    }));
    m_fallback = m_services.scheduler.after(readinessFallback, [this] { produce(); });
}

void MarkdownExporter::produce()
{
    if (m_produced || m_finished)
        return;
    m_produced = true;
    m_fallback.cancel();
    enter(Phase::producing);
    const bool html = m_request.format == MarkdownExportFormat::html;
    const QString script = html ? QStringLiteral("document.getElementById('content').innerHTML")
                                : QStringLiteral("[document.body.scrollWidth, document.body.scrollHeight]");
    m_web->runScript(script, whileAlive([this](const QVariant &result) {
        switch (m_request.format) {
        case MarkdownExportFormat::html: exportHTML(result); break;
        case MarkdownExportFormat::pdf: exportPDF(pageSize(result)); break;
        case MarkdownExportFormat::png: exportPNG(pageSize(result)); break;
        }
    }));
}

void MarkdownExporter::exportHTML(const QVariant &result)
{
    const QString body = result.typeId() == QMetaType::QString ? result.toString() : QString();
    const QString document = htmlDocument(inlinedCSS(m_services.pageFolder), inlineAssets(body, m_assets));
    if (!MarkdownPageScripts::encodable(document)) {
        fail(QStringLiteral("the rendered document cannot be encoded as UTF-8"));
        return;
    }
    write(document.toUtf8());
}

void MarkdownExporter::resize(QSize size)
{
    m_host->resize(size);
    m_web->widget()->resize(size);
}

// Chromium prints 96 CSS px to 72 pt: the page keeps its layout width, and a tall document
// continues on further pages of the same size.
void MarkdownExporter::exportPDF(QSize size)
{
    const QSize page(std::max(size.width(), 1), std::clamp(size.height(), 1, pdfPageHeightLimit));
    resize(page);
    m_layout = m_services.scheduler.after(layoutWait, [this, page] {
        m_web->printToPdf(QSizeF(page) * 0.75, whileAlive([this](const QByteArray &pdf) {
            if (pdf.isEmpty())
                fail(QStringLiteral("the PDF could not be made"));
            else
                write(pdf);
        }));
    });
}

void MarkdownExporter::exportPNG(QSize size)
{
    const bool cut = size.height() > pngHeightLimit;
    const QSize shot(std::max(size.width(), 1), std::clamp(size.height(), 1, pngHeightLimit));
    resize(shot);
    // Taken before the page was drawn at its new size, the picture kept the old frame above a
    // blank rest.
    m_web->runAsyncScript(MarkdownPageScripts::awaitDrawnHeight(shot.height()),
                          whileAlive([this, cut](bool, const QJsonValue &) { snapshotPNG(cut); }));
}

void MarkdownExporter::snapshotPNG(bool cut)
{
    m_layout = m_services.scheduler.after(layoutWait, [this, cut] {
        const QImage image = m_web->snapshot();
        QByteArray png;
        QBuffer buffer(&png);
        if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) {
            fail(QStringLiteral("no snapshot of the page could be taken"));
            return;
        }
        write(png);
        if (cut && m_services.notify)
            m_services.notify(QString(), L10n::string(QStringLiteral("md.export.pngCut")));
    });
}

void MarkdownExporter::write(const QByteArray &bytes)
{
    if (const std::optional<QString> error = platform::AtomicFile::write(m_destination, bytes, 0600,
                                                                         platform::AtomicFile::Folders::mustExist)) {
        fail(QStringLiteral("could not write %1: %2").arg(m_destination, *error));
        return;
    }
    finish();
}

void MarkdownExporter::fail(const QString &reason)
{
    if (m_finished)
        return;
    Log::error(exportCategory, QStringLiteral("export failed: ") + reason);
    if (m_services.notify)
        m_services.notify(L10n::string(QStringLiteral("md.exportFailed.title")),
                          StringFormat::format(L10n::string(QStringLiteral("md.exportFailed.body")), {reason}));
    finish();
}

// The exporter is let go on the next turn: it may be finishing inside its own view's callback.
void MarkdownExporter::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    m_loadTimer.cancel();
    m_fallback.cancel();
    m_layout.cancel();
    if (m_host)
        m_host->hide();
    m_services.scheduler.post([this] {
        std::erase_if(s_live, [this](const std::unique_ptr<MarkdownExporter> &exporter) { return exporter.get() == this; });
    });
    enter(Phase::finished);
}

void MarkdownExporter::enter(Phase phase)
{
    if (m_services.onPhase)
        m_services.onPhase(phase);
}

} // namespace tavrix
