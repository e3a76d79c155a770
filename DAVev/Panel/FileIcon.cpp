#include "DAVev/Panel/FileIcon.h"

#include "DAVev/Core/DesktopEntry.h"
#include "DAVev/Panel/SymbolIcon.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QPixmap>

namespace tavrix {

namespace {

QIcon themed(const QStringList &names)
{
    for (const QString &name : names) {
        if (!name.isEmpty() && QIcon::hasThemeIcon(name))
            return QIcon::fromTheme(name);
    }
    return {};
}

QIcon drawnFallback(const QString &symbol)
{
    return QIcon(QPixmap::fromImage(SymbolIcon::render(symbol, 128, QColor(0x9a, 0xa4, 0xb8))));
}

QIcon applicationIcon(const QString &path)
{
    const std::optional<DesktopEntry> entry = DesktopEntry::read(path);
    const QString icon = entry ? entry->value(QStringLiteral("Icon")) : QString();
    if (QFileInfo(icon).isAbsolute() && QFileInfo::exists(icon))
        return QIcon(icon);
    const QIcon found = themed({icon});
    return found.isNull() ? FileIcon::genericApplication() : found;
}

} // namespace

QString FileIcon::expandTilde(const QString &path)
{
    if (path == QStringLiteral("~"))
        return QDir::homePath();
    if (path.startsWith(QStringLiteral("~/")))
        return QDir::homePath() + path.mid(1);
    return path;
}

QIcon FileIcon::genericApplication()
{
    const QIcon found = themed({QStringLiteral("application-x-executable")});
    return found.isNull() ? drawnFallback(QStringLiteral("app.fill")) : found;
}

QIcon FileIcon::forPath(const QString &rawPath)
{
    const QString path = expandTilde(rawPath);
    if (path.endsWith(QStringLiteral(".desktop")))
        return applicationIcon(path);
    if (QFileInfo(path).isDir()) {
        const QIcon folder = themed({QStringLiteral("folder")});
        return folder.isNull() ? drawnFallback(QStringLiteral("folder.fill")) : folder;
    }
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    const QIcon file = themed({type.iconName(), type.genericIconName(), QStringLiteral("text-x-generic")});
    return file.isNull() ? drawnFallback(QStringLiteral("doc.fill")) : file;
}

} // namespace tavrix
