#include "DAVev/Core/SafeStore.h"

#include "DAVev/Core/AppPaths.h"
#include "DAVev/Core/Log.h"
#include "Platform/Files/AtomicFile.h"
#include "Platform/Files/FileQuarantine.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrix {

namespace {

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

bool exists(const QString &path)
{
    struct stat info {};
    return ::lstat(native(path).constData(), &info) == 0;
}

// Only a regular file that opens and reads completely counts as read.
std::optional<QByteArray> readFile(const QString &path)
{
    const int fd = ::open(native(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat info {};
    std::optional<QByteArray> result;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        QByteArray bytes;
        char buffer[65536];
        for (;;) {
            const ssize_t count = ::read(fd, buffer, sizeof buffer);
            if (count < 0 && errno == EINTR)
                continue;
            if (count < 0)
                break;
            if (count == 0) {
                result = std::move(bytes);
                break;
            }
            bytes.append(buffer, count);
        }
    }
    ::close(fd);
    return result;
}

QString fileName(const QString &path)
{
    return QFileInfo(path).fileName();
}

std::optional<QString> quarantine(const QString &path, QString *error = nullptr)
{
    return platform::FileQuarantine::moveAside(path, error);
}

void logStore(const QString &message)
{
    Log::error(QStringLiteral("store"), message);
}

// The backup's decoded document, when it reads and decodes.
bool backupDecodes(const QString &backup, const std::function<bool(const QByteArray &)> &tryDecode,
                   std::optional<QByteArray> *bytesOut = nullptr)
{
    auto bytes = readFile(backup);
    if (!bytes || !tryDecode(*bytes))
        return false;
    if (bytesOut)
        *bytesOut = std::move(bytes);
    return true;
}

// The undecodable bytes cannot be moved aside, so nothing may be written over them.
bool serveBackupInPlaceOf(const QString &path, const QString &reason,
                          const std::function<bool(const QByteArray &)> &tryDecode)
{
    const QString name = fileName(path);
    logStore(QStringLiteral("undecodable ") + name + QStringLiteral(" could not be moved aside (") + reason
             + QStringLiteral(") \u2014 left in place"));
    if (!backupDecodes(SafeStore::backupPath(path), tryDecode))
        return false;
    logStore(name + QStringLiteral(" undecodable \u2192 served from .bak"));
    return true;
}

void restoreFromBackup(const QByteArray &bytes, const QString &path)
{
    platform::AtomicFile::write(path, bytes, 0600);
    AppPaths::protectFile(path);
}

} // namespace

void SafeStore::write(const QByteArray &bytes, const QString &path)
{
    const auto current = readFile(path);
    if (current && current->size() >= 2) {
        platform::AtomicFile::write(backupPath(path), *current, 0600);
        AppPaths::protectFile(backupPath(path));
    } else if (QString reason; !current && exists(path) && !quarantine(path, &reason)) {
        throw WriteError(QStringLiteral("Cannot write %1: it exists but cannot be read, and it could not be moved aside "
                                        "(%2). Check the permissions of the file and its folder.")
                             .arg(path, reason));
    }
    if (auto error = platform::AtomicFile::write(path, bytes, 0600))
        throw WriteError(*error);
    AppPaths::protectFile(path);
}

bool SafeStore::loadWith(const QString &path, const std::function<bool(const QByteArray &)> &tryDecode)
{
    const QString backup = backupPath(path);
    const QString name = fileName(path);
    if (exists(path))
        AppPaths::protectFile(path);
    if (exists(backup))
        AppPaths::protectFile(backup);

    if (!exists(path)) {
        std::optional<QByteArray> bytes;
        if (!backupDecodes(backup, tryDecode, &bytes))
            return false;
        logStore(name + QStringLiteral(" missing \u2192 recovered from .bak"));
        restoreFromBackup(*bytes, path);
        return true;
    }

    const auto bytes = readFile(path);
    if (!bytes) {
        logStore(name + QStringLiteral(" present but unreadable \u2014 not reseeding"));
        if (!backupDecodes(backup, tryDecode))
            return false;
        logStore(name + QStringLiteral(" unreadable \u2192 served from .bak"));
        return true;
    }

    if (tryDecode(*bytes))
        return true;

    QString reason;
    const auto quarantined = quarantine(path, &reason);
    if (!quarantined)
        return serveBackupInPlaceOf(path, reason, tryDecode);
    logStore(QStringLiteral("undecodable ") + name + QStringLiteral(" \u2192 quarantined ") + fileName(*quarantined));
    std::optional<QByteArray> backupBytes;
    if (backupDecodes(backup, tryDecode, &backupBytes)) {
        logStore(QStringLiteral("recovered ") + name + QStringLiteral(" from .bak"));
        restoreFromBackup(*backupBytes, path);
        return true;
    }
    if (exists(backup))
        quarantine(backup);
    return false;
}

bool SafeStore::hasPersisted(const QString &path)
{
    return exists(path) || exists(backupPath(path));
}

} // namespace tavrix
