// Built into libtavrix-web.so, never into the application (see WebEngine.h).
#include "Platform/Web/EngineWebView.h"
#include "Platform/Web/WebEngine.h"

#include <QCoreApplication>
#include <QQuickWindow>
#include <QWebEngineUrlScheme>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

#include <unistd.h>

namespace {

// A page's script heap and its documents' nodes are collected as one heap, which by default may
// grow to up to four times what it held after the last collection before the next: a long
// Markdown document edited whole a few times left its renderer holding more garbage than live
// memory. Growing to twice at most, the engine collects earlier. Script engine flags of the
// user's own are kept instead.
void keepScriptHeapsSmall()
{
    const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.contains("--js-flags"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", (flags + " --js-flags=--heap-growing-percent=100").trimmed());
}

} // namespace

// Registers the asset scheme with the flags a file: page needs to load from it, and chooses how
// pages are drawn, before any profile exists. Chromium refuses its sandbox to root: the
// renderers then run without it.
extern "C" __attribute__((visibility("default"))) bool tavrix_prepare_web_engine()
{
    QWebEngineUrlScheme scheme(tavrix::platform::assetScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme
                    | QWebEngineUrlScheme::LocalAccessAllowed | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
    // The engine's GL context is shared with the application's windows. Made here rather than at
    // start, so that a process that never shows a web view loads no GL driver.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    keepScriptHeapsSmall();
    QtWebEngineQuick::initialize();
    // Chromium composes the page in software and the view shows it as a plain picture: with a GL
    // scene graph, every repaint of the window around the view, down to a caret, would go through
    // the GL driver, whose software rasteriser wakes all of its threads for each frame.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    if (geteuid() != 0)
        return false;
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    return true;
}

extern "C" __attribute__((visibility("default"))) tavrix::platform::WebView *tavrix_make_web_view()
{
    return new tavrix::platform::EngineWebView();
}
