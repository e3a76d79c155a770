#include "DAVev/Core/AppPaths.h"

#include "Platform/Files/AtomicFile.h"
#include "Platform/Files/Places.h"

#include <QFile>

#include <sys/stat.h>

namespace tavrix {

QString AppPaths::ensureDirectory(const QString &path)
{
    // Failures are left to the store's later read or write, which reports them.
    platform::AtomicFile::ensureFolder(path, 0700);
    ::chmod(QFile::encodeName(path).constData(), 0700);
    return path;
}

QString AppPaths::fileInSupport(const QString &name)
{
    return supportDirectory() + QLatin1Char('/') + name;
}

QString AppPaths::supportDirectory()
{
    return ensureDirectory(platform::Places::dataFolder());
}

QString AppPaths::bindingsFile()
{
    return fileInSupport(QStringLiteral("bindings.json"));
}

QString AppPaths::layerBindingsFile(const QString &layerName)
{
    return fileInSupport(QStringLiteral("bindings-") + layerName + QStringLiteral(".json"));
}

QString AppPaths::appDockFile()
{
    return fileInSupport(QStringLiteral("app-dock.json"));
}

QString AppPaths::folderDockFile()
{
    return fileInSupport(QStringLiteral("folder-dock.json"));
}

QString AppPaths::clipboardStoreFile()
{
    return fileInSupport(QStringLiteral("clipboard.json"));
}

QString AppPaths::clipboardBlobsDirectory()
{
    return ensureDirectory(fileInSupport(QStringLiteral("clipboard-blobs")));
}

QString AppPaths::favoritesStoreFile()
{
    return fileInSupport(QStringLiteral("favorites.json"));
}

QString AppPaths::scratchpadFile()
{
    return fileInSupport(QStringLiteral("scratchpad.json"));
}

QString AppPaths::dropShelfFile()
{
    return fileInSupport(QStringLiteral("dropshelf.json"));
}

QString AppPaths::dropShelfBlobsDirectory()
{
    return ensureDirectory(fileInSupport(QStringLiteral("dropshelf-blobs")));
}

QString AppPaths::logFile()
{
    return ensureDirectory(fileInSupport(QStringLiteral("logs"))) + QStringLiteral("/tavrix.log");
}

void AppPaths::protectFile(const QString &path)
{
    ::chmod(QFile::encodeName(path).constData(), 0600);
}

} // namespace tavrix
