#pragma once

#include "Platform/Web/WebView.h"

#include <QString>

#include <memory>
#include <variant>

namespace tavrix::platform {

// Qt WebEngine lives in a module of its own (libtavrix-web.so beside the executable), loaded by
// the first web view asked for: a process that never shows a web page maps none of Chromium and
// starts no renderer.
class WebEngine {
public:
    using Outcome = std::variant<std::unique_ptr<WebView>, QString>;

    // A new view, or why there is none (the module or Qt WebEngine could not be loaded).
    static Outcome makeView();
    // Whether the module has been loaded into this process.
    static bool isLoaded();
    // Whether the renderers run without Chromium's sandbox (the process runs as root).
    static bool runsWithoutSandbox();
};

// The module's entry points. `prepare` runs once, before the first view: it registers the
// "tvasset" scheme (refused once the engine's context exists) and decides on the sandbox.
using PrepareWebEngine = bool (*)();
using MakeEngineWebView = WebView *(*)();
inline constexpr char webModuleFile[] = "libtavrix-web.so";
inline constexpr char prepareWebEngineSymbol[] = "tavrix_prepare_web_engine";
inline constexpr char makeEngineWebViewSymbol[] = "tavrix_make_web_view";
inline constexpr char assetScheme[] = "tvasset";

} // namespace tavrix::platform
