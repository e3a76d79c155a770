#include "DAVev/Markdown/MarkdownPreviewView.h"

#include "DAVev/Core/L10n.h"
#include "DAVev/Core/Log.h"
#include "DAVev/Core/ModuleBundle.h"
#include "Platform/Pasteboard/Pasteboard.h"
#include "Platform/Runtime/Scheduler.h"
#include "Platform/Workspace/Workspace.h"

#include <QFileInfo>
#include <QJsonObject>
#include <QLabel>
#include <QVBoxLayout>

#include <climits>
#include <cmath>

namespace tavrix {

namespace {

const QString previewCategory = QStringLiteral("md");
const QString pageFile = QStringLiteral("index.html");

bool movedBeyondTolerance(double line, double last)
{
    return std::fabs(line - last) > 0.01;
}

std::optional<int> lineNumber(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double line = value.toDouble();
    if (!std::isfinite(line) || line < INT_MIN || line > INT_MAX)
        return std::nullopt;
    return int(line);
}

} // namespace

MarkdownPreviewView::MarkdownPreviewView(platform::Scheduler &scheduler, platform::Pasteboard &pasteboard,
                                         platform::Workspace &workspace, const MakeWebView &makeWebView,
                                         std::optional<QString> pageFolder, QWidget *parent)
    : QWidget(parent), m_scheduler(scheduler), m_pasteboard(pasteboard), m_workspace(workspace),
      m_pageFolder(std::move(pageFolder))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (!m_pageFolder || !QFileInfo(*m_pageFolder + QLatin1Char('/') + pageFile).isFile()) {
        showUnavailable(QStringLiteral("the preview page is missing from the resource bundle"));
        return;
    }
    platform::WebEngine::Outcome made = makeWebView();
    if (auto *failure = std::get_if<QString>(&made)) {
        showUnavailable(*failure);
        return;
    }
    m_web = std::move(std::get<std::unique_ptr<platform::WebView>>(made));
    if (platform::WebEngine::runsWithoutSandbox())
        Log::event(previewCategory, QStringLiteral("the preview's renderer runs without Chromium's sandbox (running as root)"));
    m_web->setAssetProvider([this](const QString &path) { return m_assets.answer(path); });
    m_web->setNavigationPolicy([this](const QUrl &url) { return navigate(url); });
    m_web->setMessageHandler(messageNames, [this](const QString &name, const QJsonValue &body) { message(name, body); });
    m_web->onLoadFinished([this](bool ok) { pageLoaded(ok); });
    m_web->onRenderProcessEnded([this] {
        m_loaded = false;
        m_rendererEnded = true;
    });
    layout->addWidget(m_web->widget());
    loadPage();
}

MarkdownPreviewView::~MarkdownPreviewView()
{
    m_sendWork.cancel();
    // The web view's widget is destroyed by its owner, not by this widget's children.
    if (m_web)
        m_web->widget()->setParent(nullptr);
}

std::optional<QString> MarkdownPreviewView::webDir()
{
    return ModuleBundle::get().resourcePath(QStringLiteral("MarkdownWeb"));
}

void MarkdownPreviewView::showUnavailable(const QString &reason)
{
    Log::error(previewCategory, QStringLiteral("preview unavailable: ") + reason);
    m_notice = new QLabel(L10n::string(QStringLiteral("md.preview.unavailable")), this);
    m_notice->setAlignment(Qt::AlignCenter);
    m_notice->setWordWrap(true);
    layout()->addWidget(m_notice);
}

void MarkdownPreviewView::loadPage()
{
    m_loaded = false;
    m_outgoing.clear();
    m_sendWork.cancel();
    m_web->loadPage(*m_pageFolder, pageFile);
}

void MarkdownPreviewView::update(const Input &input)
{
    m_pending = input;
    if (m_rendererEnded) {
        m_rendererEnded = false;
        loadPage();
        return;
    }
    flush();
}

// A new load of the page is a new document: it has seen nothing yet.
void MarkdownPreviewView::pageLoaded(bool ok)
{
    if (!ok) {
        Log::error(previewCategory, QStringLiteral("the preview page did not load"));
        return;
    }
    m_loaded = true;
    m_lastRender.reset();
    m_lastAppearance.reset();
    m_lastScroll = -1.0;
    flush();
}

void MarkdownPreviewView::flush()
{
    if (!m_loaded || !m_web || !m_pending)
        return;
    const Input pending = *m_pending;
    m_assets.allowedRoot = pending.baseDir;
    if (m_lastAppearance != pending.appearance) {
        m_lastAppearance = pending.appearance;
        send(MarkdownPageScripts::setTheme(pending.appearance));
    }
    flushRender(pending);
}

void MarkdownPreviewView::flushRender(const Input &pending)
{
    const Rendered rendered{pending.text, pending.baseDir, pending.appearance.theme};
    const double line = pending.scrollLine;
    const bool lineMoved = std::isfinite(line) && movedBeyondTolerance(line, m_lastScroll);
    if (m_lastRender == rendered) {
        if (lineMoved) {
            m_lastScroll = line;
            send(MarkdownPageScripts::syncToLine(line));
        }
        return;
    }
    const bool contentChanged
        = !m_lastRender || m_lastRender->text != rendered.text || m_lastRender->baseDir != rendered.baseDir;
    if (!MarkdownPageScripts::encodable(pending.text))
        return;
    const bool sync = std::isfinite(line) && (!contentChanged || lineMoved);
    const bool pulse = contentChanged && std::isfinite(line);
    const bool dark = rendered.theme == QLatin1String("dark");
    QStringList after;
    if (sync)
        after << MarkdownPageScripts::syncToLine(line);
    if (pulse)
        after << MarkdownPageScripts::pulse(line);
    // A page that holds a render is sent only what changed since.
    if (!m_lastRender && pending.text.size() <= pieceLength)
        send((QStringList{MarkdownPageScripts::render(pending.text, dark, pending.baseDir)} + after).join(u' '));
    else
        send(MarkdownPageEdit(m_lastRender ? QStringView(m_lastRender->text) : QStringView(), pending.text, dark, pending.baseDir,
                              pieceLength, after.join(u' ')));
    m_lastRender = rendered;
    if (std::isfinite(line))
        m_lastScroll = line;
}

// The page runs scripts in the order sent; each waits for those before it.
void MarkdownPreviewView::send(Outgoing outgoing)
{
    const bool idle = m_outgoing.empty();
    m_outgoing.push_back(std::move(outgoing));
    if (idle)
        sendNext();
}

void MarkdownPreviewView::sendNext()
{
    Outgoing &front = m_outgoing.front();
    if (auto *edit = std::get_if<MarkdownPageEdit>(&front)) {
        m_web->runScript(edit->next());
        if (edit->done())
            m_outgoing.pop_front();
    } else {
        m_web->runScript(std::get<QString>(front));
        m_outgoing.pop_front();
    }
    if (!m_outgoing.empty())
        m_sendWork = m_scheduler.post([this] { sendNext(); });
}

void MarkdownPreviewView::message(const QString &name, const QJsonValue &body)
{
    if (name == QLatin1String("tscroll")) {
        if (body.isDouble() && m_onPreviewScroll)
            m_onPreviewScroll(body.toDouble());
    } else if (name == QLatin1String("tcopy")) {
        if (body.isString())
            m_pasteboard.write({body.toString(), {}, std::nullopt});
    } else if (name == QLatin1String("ttask")) {
        const QJsonObject task = body.toObject();
        const QJsonValue checked = task.value(QStringLiteral("checked"));
        const std::optional<int> line = lineNumber(task.value(QStringLiteral("line")));
        if (!body.isObject() || !line || !(checked.isBool() || checked.isDouble()))
            return;
        if (m_onTask)
            m_onTask(*line, checked.isBool() ? checked.toBool() : checked.toDouble() != 0);
    }
}

// Links leave the preview: web and mail links open in the user's applications, local files in
// theirs; the page itself is never replaced.
bool MarkdownPreviewView::navigate(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto"))
        m_workspace.openURL(url);
    else if (scheme == QLatin1String("file")) {
        const platform::LaunchOutcome outcome = m_workspace.openFile(url.toLocalFile());
        if (!outcome.ok() && m_onOpenFailed)
            m_onOpenFailed(url.toLocalFile(), outcome.error);
    }
    return false;
}

} // namespace tavrix
