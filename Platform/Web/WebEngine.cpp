#include "Platform/Web/WebEngine.h"

#include <QFileInfo>
#include <QLibrary>

namespace tavrix::platform {

namespace {

struct LoadedModule {
    MakeEngineWebView make = nullptr;
    bool withoutSandbox = false;
    QString failure;
};

QString webModulePath()
{
    const QString executable = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    return QFileInfo(executable).absolutePath() + QLatin1Char('/') + QLatin1String(webModuleFile);
}

// Loaded once and kept: Chromium cannot be started twice in one process.
LoadedModule &loadedModule(bool load)
{
    static bool tried = false;
    static LoadedModule module;
    if (!load || tried)
        return module;
    tried = true;
    QLibrary library(webModulePath());
    library.setLoadHints(QLibrary::ExportExternalSymbolsHint);
    const auto prepare = reinterpret_cast<PrepareWebEngine>(library.resolve(prepareWebEngineSymbol));
    const auto make = reinterpret_cast<MakeEngineWebView>(library.resolve(makeEngineWebViewSymbol));
    if (!prepare || !make) {
        module.failure = QStringLiteral("The web view could not be loaded (%1). Reinstall Tavrix and try again.")
                             .arg(library.errorString());
        return module;
    }
    module.withoutSandbox = prepare();
    module.make = make;
    return module;
}

} // namespace

WebEngine::Outcome WebEngine::makeView()
{
    const LoadedModule &module = loadedModule(true);
    if (!module.make)
        return module.failure;
    return std::unique_ptr<WebView>(module.make());
}

bool WebEngine::isLoaded()
{
    return loadedModule(false).make != nullptr;
}

bool WebEngine::runsWithoutSandbox()
{
    return loadedModule(false).withoutSandbox;
}

} // namespace tavrix::platform
