#include "DAVev/GoToFolder/GoToFolder.h"

#include <QCollator>
#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <algorithm>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tavrix {

namespace {

bool isTrimmedSpace(QChar c)
{
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

std::optional<QString> homeOf(const QString &user)
{
    if (user.isEmpty())
        return QDir::homePath();
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? size_t(size) : 16384);
    passwd entry {};
    passwd *found = nullptr;
    if (::getpwnam_r(user.toLocal8Bit().constData(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return std::nullopt;
    return QFile::decodeName(found->pw_dir);
}

QString joined(const QString &folder, const QString &name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

// The folder to list and the part of a name typed in it.
std::pair<QString, QString> splitTyped(const QString &path)
{
    if (path.endsWith(QLatin1Char('/')))
        return {path, QString()};
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return {QString(), path};
    return {slash == 0 ? QStringLiteral("/") : path.left(slash), path.mid(slash + 1)};
}

} // namespace

QString GoToFolderEntry::name() const
{
    QString trimmedPath = path;
    while (trimmedPath.size() > 1 && trimmedPath.endsWith(QLatin1Char('/')))
        trimmedPath.chop(1);
    const qsizetype slash = trimmedPath.lastIndexOf(QLatin1Char('/'));
    return slash < 0 || trimmedPath.size() == 1 ? trimmedPath : trimmedPath.mid(slash + 1);
}

QString GoToFolder::trimmed(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isTrimmedSpace(text.at(begin)))
        ++begin;
    while (end > begin && isTrimmedSpace(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

QString GoToFolder::expandTilde(const QString &path)
{
    if (!path.startsWith(QLatin1Char('~')))
        return path;
    qsizetype slash = path.indexOf(QLatin1Char('/'));
    if (slash < 0)
        slash = path.size();
    const std::optional<QString> home = homeOf(path.mid(1, slash - 1));
    return home ? *home + path.mid(slash) : path;
}

QString GoToFolder::absolute(const QString &path)
{
    return path.startsWith(QLatin1Char('/')) ? path : QStringLiteral("/") + path;
}

std::optional<bool> GoToFolder::folderFlag(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(absolute(path)).constData(), &info) != 0)
        return std::nullopt;
    return S_ISDIR(info.st_mode);
}

QList<GoToFolderEntry> GoToFolder::completions(const QString &text, int limit)
{
    const QString typed = typedPath(text);
    if (typed.isEmpty() || limit <= 0)
        return {};
    auto [folder, part] = splitTyped(typed);
    folder = absolute(folder);
    const bool hidden = part.startsWith(QLatin1Char('.'));
    const QString prefix = part.toLower();

    QList<GoToFolderEntry> entries;
    QDirIterator listing(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (listing.hasNext()) {
        listing.next();
        const QString name = listing.fileName();
        if ((!hidden && name.startsWith(QLatin1Char('.'))) || !name.toLower().startsWith(prefix))
            continue;
        const QString path = joined(folder, name);
        entries.append({path, folderFlag(path).value_or(false)});
    }

    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(entries.begin(), entries.end(), [&](const GoToFolderEntry &a, const GoToFolderEntry &b) {
        if (a.isDir != b.isDir)
            return a.isDir;
        return collator.compare(a.name(), b.name()) < 0;
    });
    if (entries.size() > limit)
        entries.resize(limit);
    return entries;
}

QList<GoToFolderEntry> GoToFolder::existing(const QStringList &paths)
{
    QList<GoToFolderEntry> entries;
    for (const QString &path : paths)
        if (const std::optional<bool> isDir = folderFlag(path))
            entries.append({path, *isDir});
    return entries;
}

QStringList GoToFolder::withRecent(QStringList stored, const QString &path)
{
    stored.removeAll(path);
    stored.prepend(path);
    if (stored.size() > recentsLimit)
        stored.resize(recentsLimit);
    return stored;
}

} // namespace tavrix
