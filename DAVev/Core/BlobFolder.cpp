#include "DAVev/Core/BlobFolder.h"

#include "DAVev/Core/Log.h"
#include "DAVev/Core/SafeStore.h"
#include "Platform/Files/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrix {

namespace {

const QRegularExpression &uuidStem()
{
    static const QRegularExpression pattern(QStringLiteral("\\A[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.([a-z]+)\\z"));
    return pattern;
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

std::optional<QByteArray> readAll(int fd)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    QByteArray bytes;
    bytes.reserve(static_cast<qsizetype>(info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            return bytes;
        bytes.append(buffer, got);
    }
}

} // namespace

BlobFolder::BlobFolder(QString path, QStringList extensions) : m_path(std::move(path)), m_extensions(std::move(extensions))
{
}

QString BlobFolder::newName(const QString &extension)
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QLatin1Char('.') + extension;
}

bool BlobFolder::isBlobName(const QString &name, const QString &extension)
{
    const QRegularExpressionMatch match = uuidStem().match(name);
    return match.hasMatch() && match.captured(1) == extension;
}

bool BlobFolder::isBlobName(const QString &name) const
{
    const QRegularExpressionMatch match = uuidStem().match(name);
    return match.hasMatch() && m_extensions.contains(match.captured(1));
}

std::optional<QString> BlobFolder::write(const QString &name, const QByteArray &bytes) const
{
    if (!isBlobName(name))
        return QStringLiteral("Not a blob name: %1").arg(name);
    return platform::AtomicFile::write(m_path + QLatin1Char('/') + name, bytes, 0600);
}

std::optional<QByteArray> BlobFolder::read(const QString &name) const
{
    if (!isBlobName(name))
        return std::nullopt;
    const Descriptor folder{::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (folder.fd < 0)
        return std::nullopt;
    const Descriptor file{::openat(folder.fd, QFile::encodeName(name).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
    if (file.fd < 0)
        return std::nullopt;
    return readAll(file.fd);
}

void BlobFolder::remove(const QString &name) const
{
    // unlink removes a link itself, never what it points to.
    if (isBlobName(name))
        ::unlink(QFile::encodeName(m_path + QLatin1Char('/') + name).constData());
}

int BlobFolder::sweep(const QSet<QString> &kept) const
{
    QStringList removed;
    const QStringList names = QDir(m_path).entryList(QDir::Files | QDir::System | QDir::Hidden);
    for (const QString &name : names) {
        if (!isBlobName(name) || kept.contains(name))
            continue;
        remove(name);
        removed << name;
    }
    if (!removed.isEmpty())
        Log::event(QStringLiteral("store"), QFileInfo(m_path).fileName() + QStringLiteral(": removed %1 blob(s) no record names: ")
                                                .arg(removed.size()) + removed.join(QStringLiteral(", ")));
    return int(removed.size());
}

int BlobFolder::sweepUnnamed(QSet<QString> kept, const QString &documentPath, qint64 maxBytes, const NamesIn &namesIn) const
{
    // A blob's write cut off midway is no record's, whatever the index says.
    if (const int swept = platform::AtomicFile::sweepLeftoversIn(m_path, [this](const QString &target) { return isBlobName(target); }))
        Log::event(QStringLiteral("store"), QFileInfo(m_path).fileName() + QStringLiteral(": removed %1 partial blob(s)").arg(swept));
    for (const SafeStore::Copy &copy : SafeStore::everyCopy(documentPath, maxBytes)) {
        const std::optional<QStringList> named = copy.bytes ? namesIn(*copy.bytes) : std::nullopt;
        if (!named) {
            Log::event(QStringLiteral("store"), QFileInfo(m_path).fileName() + QStringLiteral(" not swept: ") + copy.name
                                                    + QStringLiteral(" cannot be read, and it may name blobs"));
            return 0;
        }
        for (const QString &name : *named)
            kept.insert(name);
    }
    return sweep(kept);
}

} // namespace tavrix
