#include "DAVev/Favorites/BookmarkFile.h"

#include "DAVev/Core/Log.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrix {

namespace {

// Closes a descriptor on every way out.
class OpenFile {
public:
    explicit OpenFile(int fd) : m_fd(fd) {}
    ~OpenFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    OpenFile(const OpenFile &) = delete;
    OpenFile &operator=(const OpenFile &) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

void logRefusal(const QString &path, const QString &why)
{
    Log::error(QStringLiteral("bookmark"), QStringLiteral("%1: %2").arg(path, why));
}

// The descriptor of a regular file of at most `maxBytes`, or the error to report.
std::variant<int, BookmarkImportError> openRegular(const QString &path, qint64 maxBytes)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        const int error = errno;
        if (error == ELOOP)
            logRefusal(path, QStringLiteral("is a link, not read"));
        return BookmarkFile::errorFor(error);
    }
    struct stat info {};
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (!regular || info.st_size > maxBytes) {
        if (regular)
            logRefusal(path, QStringLiteral("larger than %1 bytes, not read").arg(maxBytes));
        ::close(fd);
        return regular ? BookmarkImportError::tooLarge : BookmarkImportError::notInstalled;
    }
    return fd;
}

// Faults the buffer's pages in with one call: one by one, a fresh buffer's faults cost more
// than the copy into it. A kernel without the call faults them as the read writes.
void prefault(QByteArray &bytes)
{
    const auto page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
    const auto begin = std::uintptr_t(bytes.data());
    const std::uintptr_t first = (begin + page - 1) & ~(page - 1);
    const std::uintptr_t last = (begin + std::uintptr_t(bytes.size())) & ~(page - 1);
    if (last > first)
        ::madvise(reinterpret_cast<void *>(first), last - first, MADV_POPULATE_WRITE);
}

// The whole file, sized by `expected` and grown if the file grew since; nothing past `maxBytes`.
std::optional<QByteArray> readWhole(int fd, qint64 expected, qint64 maxBytes)
{
    // One byte more than expected shows a file that grew after the check.
    QByteArray bytes(qsizetype(std::min(expected, maxBytes) + 1), Qt::Uninitialized);
    prefault(bytes);
    qint64 got = 0;
    for (;;) {
        if (got == bytes.size()) {
            if (got > maxBytes)
                return std::nullopt;
            bytes.resize(qsizetype(std::min(got * 2, maxBytes + 1)));
        }
        const ssize_t read = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
        if (read < 0 && errno == EINTR)
            continue;
        if (read < 0)
            return std::nullopt;
        if (read == 0)
            break;
        got += read;
    }
    bytes.truncate(qsizetype(got));
    return bytes;
}

bool writeEvery(int fd, const char *bytes, ssize_t count)
{
    for (ssize_t written = 0; written < count;) {
        const ssize_t put = ::write(fd, bytes + written, size_t(count - written));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        written += put;
    }
    return true;
}

// Whether the whole file (at most `maxBytes`, one byte more shows a file that grew) went across
// in the kernel; nothing when this file system pair cannot, before any byte moved.
std::optional<bool> copyInKernel(int from, int to, qint64 maxBytes)
{
    qint64 copied = 0;
    for (;;) {
        const ssize_t moved = ::copy_file_range(from, nullptr, to, nullptr, size_t(maxBytes + 1 - copied), 0);
        if (moved < 0 && errno == EINTR)
            continue;
        if (moved < 0 && copied == 0 && (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL))
            return std::nullopt;
        if (moved < 0)
            return false;
        if (moved == 0)
            return true;
        copied += moved;
        if (copied > maxBytes) {
            errno = EFBIG;
            return false;
        }
    }
}

bool copyByReading(int from, int to, qint64 maxBytes)
{
    char buffer[1 << 16];
    qint64 copied = 0;
    for (;;) {
        const ssize_t got = ::read(from, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        copied += got;
        if (copied > maxBytes) {
            errno = EFBIG;
            return false;
        }
        if (!writeEvery(to, buffer, got))
            return false;
    }
}

} // namespace

BookmarkImportError BookmarkFile::errorFor(int errorNumber)
{
    if (errorNumber == ELOOP)
        return BookmarkImportError::link;
    return errorNumber == EACCES || errorNumber == EPERM ? BookmarkImportError::permissionDenied : BookmarkImportError::notInstalled;
}

std::variant<QByteArray, BookmarkImportError> BookmarkFile::read(const QString &path, qint64 maxBytes)
{
    const std::variant<int, BookmarkImportError> opened = openRegular(path, maxBytes);
    if (const auto *error = std::get_if<BookmarkImportError>(&opened))
        return *error;
    const OpenFile fd(std::get<int>(opened));
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0)
        return BookmarkImportError::notInstalled;
    std::optional<QByteArray> bytes = readWhole(fd.get(), qint64(info.st_size), maxBytes);
    if (!bytes)
        return BookmarkImportError::notInstalled;
    return *std::move(bytes);
}

std::variant<std::monostate, BookmarkImportError> BookmarkFile::copy(const QString &path, qint64 maxBytes, const QString &target)
{
    const std::variant<int, BookmarkImportError> opened = openRegular(path, maxBytes);
    if (const auto *error = std::get_if<BookmarkImportError>(&opened))
        return *error;
    const OpenFile from(std::get<int>(opened));
    const OpenFile to(::open(QFile::encodeName(target).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (to.get() < 0) {
        logRefusal(target, QString::fromLocal8Bit(::strerror(errno)));
        return BookmarkImportError::notInstalled;
    }
    // The kernel copies within the file system where it can; a read and write loop otherwise.
    const std::optional<bool> inKernel = copyInKernel(from.get(), to.get(), maxBytes);
    if (inKernel ? *inKernel : copyByReading(from.get(), to.get(), maxBytes))
        return std::monostate{};
    logRefusal(path, QStringLiteral("could not be copied whole to %1: %2").arg(target, QString::fromLocal8Bit(::strerror(errno))));
    return BookmarkImportError::notInstalled;
}

} // namespace tavrix
