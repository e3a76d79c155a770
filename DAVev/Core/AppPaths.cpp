#include "DAVev/Core/AppPaths.h"

#include "DAVev/Core/L10n.h"
#include "DAVev/Core/Log.h"
#include "Platform/Files/AtomicFile.h"
#include "Platform/Files/FileQuarantine.h"
#include "Platform/Files/Places.h"

#include <QFile>
#include <QFileInfo>

#include <mutex>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>

namespace tavrix {

namespace {

bool isLink(const QByteArray &path)
{
    struct stat info {};
    return ::lstat(path.constData(), &info) == 0 && S_ISLNK(info.st_mode);
}

std::mutex linkNoticesLock;
QStringList linkNotices;

void noteForUser(const QString &text)
{
    const std::lock_guard hold(linkNoticesLock);
    linkNotices << text;
}

// A link where a data folder should be would have the stores write, re-protect and sweep
// whatever folder it leads to: it is moved aside and a folder of our own takes its place.
void setAsideLink(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    QString reason;
    if (const auto aside = platform::FileQuarantine::moveAside(path, &reason)) {
        const QString asideName = QFileInfo(*aside).fileName();
        Log::error(QStringLiteral("store"), name + QStringLiteral(" is a link, not a folder → set aside as ") + asideName
                                                + QStringLiteral("; a new folder is used"));
        noteForUser(L("store.linkSetAside", name, asideName));
        platform::AtomicFile::ensureFolder(path, 0700);
        return;
    }
    Log::error(QStringLiteral("store"), name + QStringLiteral(" is a link, not a folder, and could not be moved aside (") + reason
                                            + QStringLiteral("): move it away so that Tavrix can keep its data there"));
    noteForUser(L("store.linkKept", name));
}

} // namespace

QStringList AppPaths::takeLinkNotices()
{
    const std::lock_guard hold(linkNoticesLock);
    return std::exchange(linkNotices, {});
}

QString AppPaths::ensureDirectory(const QString &path)
{
    // Failures are left to the store's later read or write, which reports them.
    platform::AtomicFile::ensureFolder(path, 0700);
    const QByteArray native = QFile::encodeName(path);
    if (isLink(native))
        setAsideLink(path);
    ::fchmodat(AT_FDCWD, native.constData(), 0700, AT_SYMLINK_NOFOLLOW);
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

QString AppPaths::unsavedAtQuitFile()
{
    return fileInSupport(QStringLiteral("unsaved-at-quit"));
}

QString AppPaths::keptMarkdownFile()
{
    return fileInSupport(QStringLiteral("untitled-markdown.md"));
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

QString AppPaths::faviconsDirectory()
{
    return ensureDirectory(fileInSupport(QStringLiteral("favicons")));
}

QString AppPaths::logFile()
{
    return ensureDirectory(fileInSupport(QStringLiteral("logs"))) + QStringLiteral("/tavrix.log");
}

void AppPaths::protectFile(const QString &path)
{
    // A link is left as it is: its target may be anyone's file.
    ::fchmodat(AT_FDCWD, QFile::encodeName(path).constData(), 0600, AT_SYMLINK_NOFOLLOW);
}

} // namespace tavrix
