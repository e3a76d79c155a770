#pragma once

#include "DAVev/Markdown/AssetSchemeHandler.h"
#include "DAVev/Markdown/MarkdownPageEdit.h"
#include "DAVev/Markdown/MarkdownPageScripts.h"
#include "Platform/Runtime/TimerHandle.h"
#include "Platform/Web/WebEngine.h"

#include <QWidget>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

class QLabel;

namespace tavrix {

namespace platform {
class Pasteboard;
class Scheduler;
class Workspace;
} // namespace platform

// The live preview: the preview page in a web view, fed through the page bridge. Each update
// sends the page only what it has not seen (appearance, the stretch of text that changed, a
// scroll), and the page's messages come back as scroll lines, copies and task toggles. A long
// stretch of text goes in pieces, one per turn of the event loop, and what follows waits its turn.
class MarkdownPreviewView : public QWidget {
    Q_OBJECT

public:
    struct Input {
        QString text;
        MarkdownPageScripts::Appearance appearance;
        std::optional<QString> baseDir;
        double scrollLine = 0;
    };
    using MakeWebView = std::function<platform::WebEngine::Outcome()>;

    // The most text one call to the page carries.
    static constexpr qsizetype pieceLength = 1 << 18;

    MarkdownPreviewView(platform::Scheduler &scheduler, platform::Pasteboard &pasteboard, platform::Workspace &workspace,
                        const MakeWebView &makeWebView, std::optional<QString> pageFolder, QWidget *parent = nullptr);
    ~MarkdownPreviewView() override;

    // The page folder of the resource bundle; none when the bundle has no page.
    static std::optional<QString> webDir();
    static inline const QStringList messageNames{QStringLiteral("tscroll"), QStringLiteral("tcopy"),
                                                 QStringLiteral("ttask")};

    void update(const Input &input);
    void setOnPreviewScroll(std::function<void(double line)> callback) { m_onPreviewScroll = std::move(callback); }
    void setOnTask(std::function<void(int line, bool checked)> callback) { m_onTask = std::move(callback); }
    // A local file a link names could not be opened, with the system's reason.
    void setOnOpenFailed(std::function<void(const QString &path, const QString &reason)> callback)
    {
        m_onOpenFailed = std::move(callback);
    }

    // The view's web view, when there is one (tests, the renderer's life).
    platform::WebView *webView() const { return m_web.get(); }
    const AssetSchemeHandler &assetHandler() const { return m_assets; }
    // Whether the preview shows the "unavailable" notice instead of a page.
    bool unavailable() const { return m_notice != nullptr; }

private:
    struct Rendered {
        QString text;
        std::optional<QString> baseDir;
        QString theme;
        bool operator==(const Rendered &) const = default;
    };

    void showUnavailable(const QString &reason);
    void loadPage();
    void pageLoaded(bool ok);
    void flush();
    void flushRender(const Input &pending);
    using Outgoing = std::variant<QString, MarkdownPageEdit>;
    void send(Outgoing outgoing);
    void sendNext();
    void message(const QString &name, const QJsonValue &body);
    bool navigate(const QUrl &url);

    platform::Scheduler &m_scheduler;
    platform::Pasteboard &m_pasteboard;
    platform::Workspace &m_workspace;
    std::optional<QString> m_pageFolder;
    std::unique_ptr<platform::WebView> m_web;
    AssetSchemeHandler m_assets;
    QLabel *m_notice = nullptr;
    bool m_loaded = false;
    bool m_rendererEnded = false;
    std::optional<Input> m_pending;
    std::optional<Rendered> m_lastRender;
    std::optional<MarkdownPageScripts::Appearance> m_lastAppearance;
    double m_lastScroll = -1.0;
    // Scripts and edits waiting for their turn; a turn is always posted while any wait.
    std::deque<Outgoing> m_outgoing;
    platform::TimerHandle m_sendWork;
    std::function<void(double line)> m_onPreviewScroll;
    std::function<void(int line, bool checked)> m_onTask;
    std::function<void(const QString &path, const QString &reason)> m_onOpenFailed;
};

} // namespace tavrix
