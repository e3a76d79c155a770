#include "Platform/Files/FileQuarantine.h"

#include <QDateTime>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

namespace tavrix::platform {

namespace {

int renameNoReplace(const char *from, const char *to)
{
    return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}

int hardLink(const char *from, const char *to)
{
    return ::link(from, to);
}

FileQuarantine::Calls &currentCalls()
{
    static FileQuarantine::Calls calls = FileQuarantine::systemCalls();
    return calls;
}

// A new name that no other file has, then the old one removed: a move that never replaces.
int linkThenUnlink(const char *from, const char *to)
{
    if (currentCalls().link(from, to) != 0)
        return -1;
    if (::unlink(from) != 0) {
        const int saved = errno;
        ::unlink(to);
        errno = saved;
        return -1;
    }
    return 0;
}

} // namespace

int FileQuarantine::moveWithoutReplacing(const char *from, const char *to)
{
    if (currentCalls().renameNoReplace(from, to) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return -1;
    return linkThenUnlink(from, to);
}

FileQuarantine::Calls FileQuarantine::systemCalls()
{
    return {renameNoReplace, hardLink};
}

FileQuarantine::Calls FileQuarantine::replaceCalls(Calls calls)
{
    const Calls previous = currentCalls();
    currentCalls() = calls;
    return previous;
}

std::optional<QString> FileQuarantine::moveAside(const QString &path, QString *error)
{
    const QByteArray from = QFile::encodeName(path);
    const QString base = path + QStringLiteral(".corrupt-") + QString::number(QDateTime::currentSecsSinceEpoch());
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const QString target = attempt == 0 ? base : base + QLatin1Char('-') + QString::number(attempt);
        if (moveWithoutReplacing(from.constData(), QFile::encodeName(target).constData()) == 0)
            return target;
        if (errno != EEXIST)
            break;
    }
    if (error)
        *error = QString::fromLocal8Bit(std::strerror(errno));
    return std::nullopt;
}

} // namespace tavrix::platform
