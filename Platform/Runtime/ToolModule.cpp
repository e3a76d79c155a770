#include "Platform/Runtime/ToolModule.h"

#include <QFileInfo>
#include <QLibrary>

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace tavrix::platform {

namespace {

struct OpenModules {
    std::mutex mutex;
    std::map<std::string, std::unique_ptr<QLibrary>> byFile;
};

OpenModules &openModules()
{
    static OpenModules modules;
    return modules;
}

} // namespace

QString ToolModule::folder()
{
    const QString executable = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    return QFileInfo(executable).absolutePath();
}

std::variant<ToolModule::Symbol, QString> ToolModule::resolve(const char *file, const char *symbol)
{
    OpenModules &modules = openModules();
    std::lock_guard lock(modules.mutex);
    std::unique_ptr<QLibrary> &library = modules.byFile[file];
    if (!library) {
        library = std::make_unique<QLibrary>(folder() + QLatin1Char('/') + QLatin1String(file));
        library->setLoadHints(QLibrary::ExportExternalSymbolsHint);
    }
    if (const QFunctionPointer found = library->resolve(symbol))
        return Symbol(found);
    return library->errorString();
}

bool ToolModule::isOpen(const char *file)
{
    OpenModules &modules = openModules();
    std::lock_guard lock(modules.mutex);
    const auto found = modules.byFile.find(file);
    return found != modules.byFile.end() && found->second->isLoaded();
}

} // namespace tavrix::platform
