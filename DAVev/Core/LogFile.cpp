#include "DAVev/Core/LogFile.h"

#include "DAVev/Core/AppPaths.h"
#include "Platform/Files/AtomicFile.h"

#include <QFile>
#include <QStringDecoder>

#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrix {

namespace {

bool isLineBreak(char16_t c)
{
    return c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r' || c == u'\u0085' || c == u'\u2028' || c == u'\u2029';
}

QStringList nonEmptyLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isLineBreak(text.at(i).unicode()))
            continue;
        if (i > start)
            lines << text.mid(start, i - start);
        start = i + 1;
    }
    return lines;
}

// Missing, unreadable or invalid UTF-8 all read as empty text.
QString readUtf8(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    return decoder.hasError() ? QString() : text;
}

bool writeAll(int fd, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        left -= written;
    }
    return true;
}

} // namespace

LogFile::LogFile(std::function<QString()> path, platform::SerialQueue::Mode mode)
    : m_path(std::move(path)), m_queue(QStringLiteral("me.melnor.tavrix.log"), mode)
{
}

void LogFile::append(const QString &line)
{
    QByteArray bytes = line.toUtf8();
    if (bytes.isEmpty())
        return;
    m_queue.async([this, bytes = std::move(bytes)] { write(bytes); });
}

void LogFile::write(const QByteArray &bytes)
{
    const QString path = m_path();
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    int flags = O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW;
    if (::stat(native.constData(), &info) == 0 && info.st_size > sizeLimit)
        flags |= O_TRUNC;
    // Created owner-only from the first byte; an existing file is re-protected below.
    const int fd = ::open(native.constData(), flags, 0600);
    if (fd < 0)
        return;
    writeAll(fd, bytes);
    ::close(fd);
    AppPaths::protectFile(path);
}

QStringList LogFile::lastLines(int limit)
{
    if (limit < 1)
        return {};
    std::promise<QString> read;
    auto text = read.get_future();
    m_queue.async([this, &read] { read.set_value(readUtf8(m_path())); });
    QStringList lines = nonEmptyLines(text.get());
    if (lines.size() > limit)
        lines = lines.mid(lines.size() - limit);
    return lines;
}

void LogFile::clear()
{
    m_queue.async([this] {
        const QString path = m_path();
        platform::AtomicFile::write(path, QByteArray(), 0600);
        AppPaths::protectFile(path);
    });
}

} // namespace tavrix
