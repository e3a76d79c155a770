#include "Platform/System/SystemFiles.h"

#include <QDir>

#include <fcntl.h>
#include <unistd.h>

namespace tavrix::platform {

SystemFiles::SystemFiles(QString root) : m_root(std::move(root))
{
    if (!m_root.endsWith(QLatin1Char('/')))
        m_root += QLatin1Char('/');
}

QString SystemFiles::path(const QString &relative) const
{
    return m_root + relative;
}

// The kernel's files report a size of 0, so read until the end rather than by size.
std::optional<QByteArray> SystemFiles::read(const QString &relative) const
{
    const int fd = ::open(QFile::encodeName(path(relative)).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    QByteArray text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        text.append(buffer, n);
    }
    ::close(fd);
    return text;
}

std::optional<QByteArray> SystemFiles::line(const QString &relative) const
{
    const auto text = read(relative);
    if (!text)
        return std::nullopt;
    const qsizetype end = text->indexOf('\n');
    QByteArray first = (end < 0 ? *text : text->left(end)).trimmed();
    if (first.isEmpty())
        return std::nullopt;
    return first;
}

std::optional<std::int64_t> SystemFiles::integer(const QString &relative) const
{
    const auto text = line(relative);
    return text ? parseInteger(*text) : std::nullopt;
}

bool SystemFiles::exists(const QString &relative) const
{
    return ::access(QFile::encodeName(path(relative)).constData(), F_OK) == 0;
}

QStringList SystemFiles::entries(const QString &relative) const
{
    return QDir(path(relative)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
}

QString SystemFiles::linkTarget(const QString &relative) const
{
    char buffer[4096];
    const ssize_t n = ::readlink(QFile::encodeName(path(relative)).constData(), buffer, sizeof buffer);
    if (n <= 0)
        return {};
    return QFile::decodeName(QByteArray(buffer, n));
}

std::optional<std::int64_t> SystemFiles::parseInteger(const QByteArray &text)
{
    bool ok = false;
    const qlonglong value = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<std::int64_t>(value) : std::nullopt;
}

} // namespace tavrix::platform
