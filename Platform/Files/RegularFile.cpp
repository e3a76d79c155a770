#include "Platform/Files/RegularFile.h"

#include <QFile>

#include <cerrno>
#include <optional>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrix::platform {

namespace {

using Refusal = RegularFile::Refusal;

Refusal systemRefusal(int error)
{
    if (error == ENOENT || error == ENOTDIR)
        return {Refusal::Kind::missing, {}};
    if (error == ELOOP)
        return {Refusal::Kind::notRegular, QStringLiteral("a link")};
    return {Refusal::Kind::unreadable, QString::fromLocal8Bit(std::strerror(error))};
}

// Nothing when the mode is a regular file's.
std::optional<Refusal> refusalOfKind(mode_t mode)
{
    if (S_ISREG(mode))
        return std::nullopt;
    if (S_ISDIR(mode))
        return Refusal{Refusal::Kind::folder, QStringLiteral("a folder")};
    const QString kind = S_ISLNK(mode)    ? QStringLiteral("a link")
                         : S_ISFIFO(mode) ? QStringLiteral("a FIFO")
                         : S_ISSOCK(mode) ? QStringLiteral("a socket")
                                          : QStringLiteral("a device");
    return Refusal{Refusal::Kind::notRegular, kind};
}

Refusal tooLarge(qint64 size)
{
    return {Refusal::Kind::tooLarge, QStringLiteral("%1 bytes").arg(size)};
}

// Closes the descriptor when it goes out of scope.
struct Descriptor {
    int fd;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

std::variant<QByteArray, Refusal> readOpened(int fd, qint64 maxBytes)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return systemRefusal(errno);
    // Checked again on what was opened: the path may have been replaced since it was looked at.
    if (auto refusal = refusalOfKind(info.st_mode))
        return *refusal;
    if (info.st_size > maxBytes)
        return tooLarge(info.st_size);
    QByteArray bytes;
    bytes.reserve(static_cast<qsizetype>(info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return systemRefusal(errno);
        if (count == 0)
            return bytes;
        // A file that grows while it is read is held to the same limit.
        if (bytes.size() + count > maxBytes)
            return tooLarge(bytes.size() + count);
        bytes.append(buffer, count);
    }
}

} // namespace

std::variant<QByteArray, RegularFile::Refusal> RegularFile::read(const QString &path, qint64 maxBytes)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0)
        return systemRefusal(errno);
    if (auto refusal = refusalOfKind(info.st_mode))
        return *refusal;
    const Descriptor file{::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
    if (file.fd < 0)
        return systemRefusal(errno);
    return readOpened(file.fd, maxBytes);
}

} // namespace tavrix::platform
