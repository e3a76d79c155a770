#include "Platform/Web/WebEngine.h"

#include "Platform/Runtime/ToolModule.h"

namespace tavrix::platform {

namespace {

struct LoadedModule {
    MakeEngineWebView make = nullptr;
    bool withoutSandbox = false;
    QString failure;
};

// Loaded once and kept: Chromium cannot be started twice in one process.
LoadedModule &loadedModule(bool load)
{
    static bool tried = false;
    static LoadedModule module;
    if (!load || tried)
        return module;
    tried = true;
    const auto prepare = ToolModule::resolve(webModuleFile, prepareWebEngineSymbol);
    const auto make = ToolModule::resolve(webModuleFile, makeEngineWebViewSymbol);
    for (const auto *found : {&prepare, &make}) {
        if (const auto *reason = std::get_if<QString>(found)) {
            module.failure = QStringLiteral("The web view could not be loaded (%1). Reinstall Tavrix and try again.").arg(*reason);
            return module;
        }
    }
    module.withoutSandbox = reinterpret_cast<PrepareWebEngine>(std::get<ToolModule::Symbol>(prepare))();
    module.make = reinterpret_cast<MakeEngineWebView>(std::get<ToolModule::Symbol>(make));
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
