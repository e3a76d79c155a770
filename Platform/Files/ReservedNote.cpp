#include "Platform/Files/ReservedNote.h"

#include "Platform/Files/AtomicFile.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrix::platform {

namespace {

QString systemError(const QString &what, const QString &path)
{
    return QStringLiteral("%1 %2: %3").arg(what, path, QString::fromLocal8Bit(std::strerror(errno)));
}

bool writeAllAt(int fd, const char *data, qint64 size, off_t at)
{
    while (size > 0) {
        const ssize_t written = ::pwrite(fd, data, static_cast<size_t>(size), at);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= written;
        at += written;
    }
    return true;
}

// The longest start of `bytes` within `limit` that does not end inside a UTF-8 sequence.
QByteArray cutToFit(QByteArray bytes, qint64 limit)
{
    if (bytes.size() <= limit)
        return bytes;
    qsizetype end = limit;
    while (end > 0 && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80)
        --end;
    return bytes.left(end);
}

// A damaged or forged note must not carry terminal escapes into the log or onto stderr: every
// control character but the line break becomes U+FFFD.
QString withoutControls(QString text)
{
    for (QChar &c : text)
        if (c != u'\n' && (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format))
            c = QChar::ReplacementCharacter;
    return text;
}

} // namespace

ReservedNote::ReservedNote(QString path) : m_path(std::move(path))
{
    open();
    if (m_fd >= 0)
        takeLeftText();
}

ReservedNote::~ReservedNote()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void ReservedNote::open()
{
    if (auto error = AtomicFile::ensureFolder(QFileInfo(m_path).absolutePath())) {
        m_openError = *error;
        return;
    }
    const QByteArray path = QFile::encodeName(m_path);
    m_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    struct stat info {};
    // A file with another name as well is someone else's too: writing it would change theirs.
    if (m_fd < 0 || ::fstat(m_fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_nlink > 1) {
        m_openError = systemError(QStringLiteral("Cannot open"), m_path);
        if (m_fd >= 0 && !S_ISREG(info.st_mode))
            m_openError = QStringLiteral("Cannot use %1: it is not a regular file").arg(m_path);
        else if (m_fd >= 0 && info.st_nlink > 1)
            m_openError = QStringLiteral("Cannot use %1: it has other names (hard links); remove it").arg(m_path);
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        return;
    }
    if (int failure = ::posix_fallocate(m_fd, 0, capacity)) {
        errno = failure;
        m_openError = systemError(QStringLiteral("Cannot reserve room in"), m_path);
        ::close(m_fd);
        m_fd = -1;
    }
}

void ReservedNote::takeLeftText()
{
    QByteArray bytes(capacity, '\0');
    const ssize_t got = ::pread(m_fd, bytes.data(), static_cast<size_t>(capacity), 0);
    bytes.truncate(std::max<ssize_t>(got, 0));
    const qsizetype end = bytes.indexOf('\0');
    if (end >= 0)
        bytes.truncate(end);
    if (bytes.isEmpty())
        return;
    QStringDecoder decode(QStringDecoder::Utf8);
    const QString text = decode(bytes);
    if (!decode.hasError())
        m_leftLastTime = withoutControls(text).trimmed();
    write(QString());
}

std::optional<QString> ReservedNote::write(const QString &text)
{
    if (m_fd < 0)
        return m_openError;
    QByteArray bytes = cutToFit(text.toUtf8(), capacity);
    bytes.append(QByteArray(capacity - bytes.size(), '\0'));
    if (!writeAllAt(m_fd, bytes.constData(), bytes.size(), 0) || ::fdatasync(m_fd) != 0)
        return systemError(QStringLiteral("Cannot write"), m_path);
    return std::nullopt;
}

} // namespace tavrix::platform
