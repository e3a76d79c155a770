#include "Platform/Files/AtomicFile.h"

#include "Platform/Files/FileQuarantine.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrix::platform {

namespace {

QString failure(const QString &what, const QString &path)
{
    return QStringLiteral("%1 %2: %3").arg(what, path, QString::fromLocal8Bit(std::strerror(errno)));
}

bool writeAll(int fd, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

} // namespace

std::optional<QString> AtomicFile::write(const QString &path, const QByteArray &bytes, int mode, Folders folders)
{
    if (auto failure = put(path, bytes, mode, folders, true))
        return failure->message;
    return std::nullopt;
}

std::optional<AtomicFile::NewFileFailure> AtomicFile::writeNew(const QString &path, const QByteArray &bytes, int mode,
                                                               Folders folders)
{
    return put(path, bytes, mode, folders, false);
}

std::optional<AtomicFile::NewFileFailure> AtomicFile::put(const QString &path, const QByteArray &bytes, int mode,
                                                          Folders folders, bool replace)
{
    const QFileInfo info(path);
    if (folders == Folders::create) {
        if (auto error = ensureFolder(info.absolutePath()))
            return NewFileFailure{*error};
    }
    QByteArray temporary = QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".XXXXXX"));
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return NewFileFailure{failure(QStringLiteral("Cannot create a temporary file beside"), path)};
    bool ok = ::fchmod(fd, static_cast<mode_t>(mode)) == 0 && writeAll(fd, bytes) && ::fsync(fd) == 0;
    std::optional<NewFileFailure> error;
    if (!ok)
        error = NewFileFailure{failure(QStringLiteral("Cannot write"), path)};
    if (::close(fd) != 0 && !error)
        error = NewFileFailure{failure(QStringLiteral("Cannot write"), path)};
    const QByteArray target = QFile::encodeName(path);
    if (!error && replace && ::rename(temporary.constData(), target.constData()) != 0)
        error = NewFileFailure{failure(QStringLiteral("Cannot replace"), path)};
    if (!error && !replace && FileQuarantine::moveWithoutReplacing(temporary.constData(), target.constData()) != 0) {
        const bool taken = errno == EEXIST;
        error = NewFileFailure{failure(QStringLiteral("Cannot create"), path), taken};
    }
    if (error)
        ::unlink(temporary.constData());
    return error;
}

std::optional<QString> AtomicFile::ensureFolder(const QString &path, int mode)
{
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (QFileInfo(clean).isDir())
        return std::nullopt;
    const QString parent = QFileInfo(clean).path();
    if (parent != clean) {
        if (auto error = ensureFolder(parent, mode))
            return error;
    }
    if (::mkdir(QFile::encodeName(clean).constData(), static_cast<mode_t>(mode)) != 0 && errno != EEXIST)
        return failure(QStringLiteral("Cannot create the folder"), clean);
    return std::nullopt;
}

} // namespace tavrix::platform
